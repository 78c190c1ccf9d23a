// The MCP catalog (servers of mcp.json and their tools, cached) and tool calls.
import crypto from 'node:crypto';
import path from 'node:path';
import { fail, RpcError } from './errors.mjs';
import { readJsonFile, writeJsonAtomic, isPlainObject, nowIso } from './home.mjs';
import { readMcpServers, readMcpDocument } from './mcp-config.mjs';
import { maskText, maskUrl, maskError, serverSecrets, hideSecrets } from './mask.mjs';
import { cutText, MAX_PEER_TEXT_CHARS } from './text-bound.mjs';
import { serverConfig, withSession } from './mcp-client.mjs';
import { requiredText, optionalCount } from './processes.mjs';
import { requestRecord } from './request-record.mjs';

export const DISCOVERY_TIMEOUT_MS = 20000;
export const DEFAULT_TOOL_TIMEOUT_MS = 300000;
// Servers read at once while the catalog is built; each has its own time limit.
export const DISCOVERY_CONCURRENCY = 4;
// A server whose reading failed is not read again before this has passed, unless the catalog is
// refreshed or the server's entry in mcp.json changes; until then its row reports that failure.
export const FAILED_RETRY_MS = 60 * 1000;

// Runs `work(item)` for every item, at most `limit` at a time; results keep the items' order.
export async function mapBounded(items, limit, work) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const i = next++;
      results[i] = await work(items[i]);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}

// The cache key of a server: its configuration and the form of the entries kept for it, so
// entries of an earlier form are read again rather than served.
const ENTRY_FORM = 'names-as-sent-prose-and-args-without-private-values-by-form';
function configHash(config) {
  return crypto
    .createHash('sha256')
    .update(`${ENTRY_FORM}\n`)
    .update(JSON.stringify(config ?? null))
    .digest('hex');
}

function optText(v) {
  return typeof v === 'string' ? v : null;
}

// What a server says about itself is its own: names, versions, schemas and annotations are passed
// on as it sent them (bounded), since a caller uses them to call it. Titles and descriptions are
// prose a person reads: a secret of the server in one is hidden.
function peerName(v) {
  return typeof v === 'string' ? cutText(v, MAX_PEER_TEXT_CHARS) : null;
}

function peerProse(v, secrets) {
  return typeof v === 'string' ? hideSecrets(cutText(v, MAX_PEER_TEXT_CHARS, { secrets }), secrets) : null;
}

// A tool's result is the server's data and passes as sent, but for its texts (those of its content
// and of an embedded resource): prose a person reads, where a secret of the server is hidden.
function resultWithProseHidden(result, secrets) {
  if (!isPlainObject(result) || !Array.isArray(result.content) || secrets.length === 0) return result;
  const hideIn = (item) => (typeof item.text === 'string' ? { ...item, text: hideSecrets(item.text, secrets) } : item);
  const content = result.content.map((item) => {
    if (!isPlainObject(item)) return item;
    const shown = hideIn(item);
    return isPlainObject(item.resource) ? { ...shown, resource: hideIn(item.resource) } : shown;
  });
  return { ...result, content };
}

function toolRecord(t, secrets) {
  return {
    name: peerName(t.name) ?? '',
    title: peerProse(t.title, secrets),
    description: peerProse(t.description, secrets),
    input_schema: t.inputSchema === undefined ? null : t.inputSchema,
    annotations: t.annotations === undefined ? null : t.annotations,
  };
}

function baseEntry(name, config) {
  const c = isPlainObject(config) ? config : {};
  const isHttp = typeof c.url === 'string';
  const secrets = serverSecrets(c);
  return {
    name,
    label: optText(c.label) ?? name,
    description:
      (typeof c.description === 'string' ? maskText(c.description, secrets) : null) ??
      (isHttp ? `HTTP ${maskUrl(c.url)}` : typeof c.command === 'string' ? `stdio ${c.command}` : null),
    enabled: typeof c.enabled === 'boolean' ? c.enabled : true,
    source: 'managed',
    transport: isHttp ? 'http' : 'stdio',
    command: isHttp ? null : optText(c.command),
    // The arguments as configured, but for the private ones (a key after a flag, a password in one).
    args:
      !isHttp && Array.isArray(c.args)
        ? c.args.filter((a) => typeof a === 'string').map((a) => hideSecrets(a, secrets))
        : [],
    cwd: isHttp ? null : optText(c.cwd),
    url: isHttp ? maskUrl(c.url) : null,
    discovery_state: 'pending',
    cached: false,
    discovered: false,
    discovered_at: null,
    protocol_version: null,
    server_info: null,
    tools: [],
    tool_count: 0,
    error: null,
  };
}

// Why a server could not be read, without any of its secrets.
function errorInfo(err, secrets) {
  if (err instanceof RpcError) {
    const msg = err.message.startsWith(`${err.code}:`) ? err.message.slice(err.code.length + 1) : err.message;
    return { code: err.code, message: maskText(msg, secrets) };
  }
  return { code: 'mcp_discovery_failed', message: maskText(String(err && err.message ? err.message : err), secrets) };
}

export function mcpMethods(ctx) {
  const cacheFile = path.join(ctx.paths.cache, 'mcp-catalog.json');
  const loadCache = () => {
    const c = readJsonFile(cacheFile, {});
    return isPlainObject(c) ? c : {};
  };

  const sessions = new Set();
  ctx.closers.push(() => Promise.all([...sessions].map((s) => s.close())));
  const sessionOptions = { sessions };
  // Tests shorten the discovery limit; the service itself always uses its own.
  const hookLimit = Number(ctx.env.NORVANTA_AGENTD_TEST_DISCOVERY_MS);
  const discoveryLimit =
    ctx.testHooks && Number.isSafeInteger(hookLimit) && hookLimit > 0 ? hookLimit : DISCOVERY_TIMEOUT_MS;

  // One limit covers the whole reading of a server: start, initialize and every page of tools.
  async function discover(name, config) {
    const entry = baseEntry(name, config);
    const conf = serverConfig(name, config);
    const deadline = Date.now() + discoveryLimit;
    const left = () => Math.max(1, deadline - Date.now());
    const { init, tools } = await withSession(
      conf,
      discoveryLimit,
      async (session, initResult) => ({ init: initResult, tools: await session.listTools(left) }),
      sessionOptions,
    );
    const info = isPlainObject(init.serverInfo) ? init.serverInfo : null;
    entry.discovery_state = 'ready';
    entry.discovered = true;
    entry.discovered_at = nowIso();
    const { secrets } = conf;
    entry.protocol_version = peerName(init.protocolVersion);
    entry.server_info = info
      ? {
          name: peerName(info.name),
          title: peerProse(info.title, secrets),
          version: peerName(info.version),
        }
      : null;
    entry.tools = tools.map((t) => toolRecord(t, secrets)).filter((t) => t.name !== '');
    entry.tool_count = entry.tools.length;
    return entry;
  }

  // name -> {hash, retryAt, error}: the last failed reading of a server, while it stands.
  const failures = new Map();

  async function catalog(params) {
    const refresh = params.refresh === true;
    const cache = loadCache();
    const nextCache = {};
    const configured = readMcpServers(ctx.paths);
    const names = new Set(configured.map((s) => s.name));
    for (const name of failures.keys()) if (!names.has(name)) failures.delete(name);
    const servers = await mapBounded(configured, DISCOVERY_CONCURRENCY, async ({ name, config }) => {
      const hash = configHash(config);
      const cached = isPlainObject(cache[name]) && cache[name].hash === hash ? cache[name].entry : null;
      const entry = baseEntry(name, config);
      if (!entry.enabled) {
        failures.delete(name);
        entry.discovery_state = 'disabled';
        return entry;
      }
      if (cached) nextCache[name] = cache[name];
      const failedEntry = (error) => {
        const failed = cached ? { ...cached, cached: true } : entry;
        failed.discovery_state = 'error';
        failed.error = error;
        return failed;
      };
      const failure = failures.get(name);
      if (!refresh && failure && failure.hash === hash && Date.now() < failure.retryAt)
        return failedEntry(failure.error);
      if (cached && !refresh) return { ...cached, cached: true, discovery_state: 'cached' };
      try {
        const live = await discover(name, config);
        failures.delete(name);
        nextCache[name] = { hash, entry: live };
        return live;
      } catch (err) {
        const at = new Date();
        const retryAt = at.getTime() + FAILED_RETRY_MS;
        const info = errorInfo(err, serverSecrets(config));
        const error = {
          code: info.code,
          message: `${info.message} (failed at ${at.toISOString()}; read again after ${new Date(retryAt).toISOString()} or on refresh)`,
        };
        failures.set(name, { hash, retryAt, error });
        return failedEntry(error);
      }
    });
    try {
      writeJsonAtomic(cacheFile, nextCache);
    } catch (err) {
      ctx.log(`could not store the MCP catalog cache: ${err.message}`);
    }
    return { generated_at: nowIso(), servers };
  }

  async function runTool(params) {
    const serverName = requiredText(params, 'serverName');
    const toolName = requiredText(params, 'toolName');
    const args = params.arguments === undefined || params.arguments === null ? {} : params.arguments;
    if (!isPlainObject(args)) fail('mcp_invalid_arguments', 'arguments must be an object');
    const timeoutMs = optionalCount(params, 'timeoutMs') || DEFAULT_TOOL_TIMEOUT_MS;
    const servers = readMcpDocument(ctx.paths);
    if (!Object.prototype.hasOwnProperty.call(servers, serverName)) fail('mcp_server_not_found', serverName);
    const config = servers[serverName];
    if (isPlainObject(config) && config.enabled === false) fail('mcp_server_disabled', serverName);
    const secrets = serverSecrets(config);
    let conf;
    try {
      conf = serverConfig(serverName, config);
    } catch (err) {
      throw maskError(err, secrets);
    }
    const entry = ctx.history.add({
      runType: 'invoke_mcp_tool',
      summary: `${serverName}/${toolName}`,
      requestPayload: requestRecord('invoke_mcp_tool', { serverName, toolName, arguments: args }),
    });
    try {
      const result = await withSession(
        conf,
        timeoutMs,
        (session) => session.callTool(toolName, args, timeoutMs),
        sessionOptions,
      );
      const isError = isPlainObject(result) && result.isError === true;
      ctx.history.complete(entry.id, {
        status: isError ? 'failed' : 'completed',
        errorMessage: isError ? 'the tool reported an error' : null,
      });
      return result === undefined ? null : resultWithProseHidden(result, secrets);
    } catch (raw) {
      const err = maskError(raw, secrets);
      ctx.history.complete(entry.id, { status: 'failed', errorMessage: err.message });
      throw err;
    }
  }

  return { get_mcp_catalog: catalog, run_mcp_tool: runTool };
}
