// mcp.json of the agent home: {"mcpServers": {name: {command, args, cwd, env, url, enabled}}}.
import { readJsonFile, isPlainObject, compareNames } from './home.mjs';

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

// Credentials, query values and fragments of a URL are never shown:
// "https://u:p@h/x?key=abc&flag#t" -> "https://***@h/x?key=***&flag#***". Text only, nothing is
// normalised, so the desktop program's own listing shows the same text.
export function maskUrl(raw) {
  let out = '';
  let rest = 0;
  const schemeEnd = raw.indexOf('://');
  if (schemeEnd >= 0) {
    const authorityStart = schemeEnd + 3;
    let authorityEnd = raw.slice(authorityStart).search(/[/?#]/);
    authorityEnd = authorityEnd < 0 ? raw.length : authorityStart + authorityEnd;
    const authority = raw.slice(authorityStart, authorityEnd);
    out += raw.slice(0, authorityStart);
    const at = authority.lastIndexOf('@');
    out += at >= 0 ? `***${authority.slice(at)}` : authority;
    rest = authorityEnd;
  }
  let fragment = raw.indexOf('#', rest);
  if (fragment < 0) fragment = raw.length;
  const queryStart = raw.indexOf('?', rest);
  if (queryStart < 0 || queryStart > fragment) {
    out += raw.slice(rest, fragment);
  } else {
    out += raw.slice(rest, queryStart + 1);
    out += raw
      .slice(queryStart + 1, fragment)
      .split('&')
      .map((part) => {
        const eq = part.indexOf('=');
        return eq >= 0 && eq + 1 < part.length ? `${part.slice(0, eq + 1)}***` : part;
      })
      .join('&');
  }
  if (fragment < raw.length) out += fragment + 1 < raw.length ? '#***' : '#';
  return out;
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
