// mcp.json of the agent home: {"mcpServers": {name: {command, args, cwd, env, url, enabled}}}.
import { readJsonFile, isPlainObject, compareNames } from './home.mjs';
import { maskUrl } from './mask.mjs';

export { maskUrl };

export function readMcpDocument(paths) {
  const doc = readJsonFile(paths.mcp, null);
  if (!isPlainObject(doc) || !isPlainObject(doc.mcpServers)) return {};
  return doc.mcpServers;
}

export function readMcpServers(paths) {
  const servers = readMcpDocument(paths);
  return Object.keys(servers)
    .sort(compareNames)
    .map((name) => ({ name, config: servers[name] }));
}

export function mcpSummary(name, config) {
  const c = isPlainObject(config) ? config : {};
  let description = null;
  if (typeof c.url === 'string') description = `HTTP ${maskUrl(c.url)}`;
  else if (typeof c.command === 'string') description = `stdio ${c.command}`;
  return {
    name,
    label: name,
    description,
    enabled: typeof c.enabled === 'boolean' ? c.enabled : true,
    source: 'managed',
    slug: null,
    owner: null,
    version: null,
    moderation: null,
    installed_at: null,
    runner: null,
    runtime: null,
  };
}

export function listMcpSummaries(paths) {
  return readMcpServers(paths).map(({ name, config }) => mcpSummary(name, config));
}
