// Clients for MCP servers: JSON-RPC 2.0 over a server's standard input and output (newline
// delimited), or over streamable HTTP (POST, answered as JSON or as an event stream).
import { spawn } from 'node:child_process';
import { childBaseEnv } from './child-env.mjs';
import os from 'node:os';
import path from 'node:path';
import { RpcError } from './errors.mjs';
import { isPlainObject } from './home.mjs';
import { JsonRpcPeer } from './mcp-rpc.mjs';
import { HttpTransport } from './mcp-http.mjs';

export const PROTOCOL_VERSION = '2025-06-18';
const MAX_LINE_BYTES = 16 * 1024 * 1024;
// How long a stdio server has to end after SIGTERM before its process group is killed.
export const STOP_GRACE_MS = 2000;

function stringMap(value) {
  const out = {};
  if (isPlainObject(value)) for (const [k, v] of Object.entries(value)) if (typeof v === 'string') out[k] = v;
  return out;
}

// How a configured server is reached: {transport "stdio", command, args, env, cwd} or
// {transport "http", url, headers}.
export function serverConfig(name, config) {
  if (!isPlainObject(config)) throw new RpcError('mcp_server_invalid', name);
  if (typeof config.url === 'string') {
    let url;
    try {
      url = new URL(config.url);
    } catch {
      throw new RpcError('mcp_server_invalid', `${name} has no valid url`);
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:')
      throw new RpcError('mcp_transport_unsupported', `${name} is reached over ${url.protocol.replace(':', '')}`);
    return { transport: 'http', url: url.href, headers: stringMap(config.headers) };
  }
  if (typeof config.command !== 'string' || config.command === '')
    throw new RpcError('mcp_server_invalid', `${name} has no command`);
  const args = Array.isArray(config.args) ? config.args.filter((a) => typeof a === 'string') : [];
  const env = { ...childBaseEnv(), ...stringMap(config.env) };
  const cwd =
    typeof config.cwd === 'string' && config.cwd !== '' ? path.resolve(os.homedir(), config.cwd) : os.homedir();
  return { transport: 'stdio', command: config.command, args, env, cwd };
}

// A stdio server runs in a process group of its own; stopping it ends the whole group, so the
// programs it started do not outlive it. While it runs, the group is listed with the reaper, which
// ends it should the service itself be killed.
class StdioTransport {
  constructor({ command, args, env, cwd }, { reaper = null } = {}) {
    this.reaper = reaper;
    this.buffer = Buffer.alloc(0);
    this.stderrTail = '';
    this.onMessage = () => {};
    this.onClosed = () => {};
    this.child = spawn(command, args, { cwd, env, stdio: ['pipe', 'pipe', 'pipe'], detached: true });
    this.pid = null;
    this.exited = new Promise((resolve) => {
      this.child.once('error', (err) => {
        this.onClosed(new RpcError('mcp_server_start_failed', err.message));
        resolve();
      });
      this.child.once('exit', (code, signal) => {
        const why = `the server exited (${signal ?? code})${this.stderrTail ? `: ${this.stderrTail.trim().slice(-300)}` : ''}`;
        this.onClosed(new RpcError('mcp_server_failed', why));
        resolve();
      });
    });
    this.child.once('spawn', () => {
      this.pid = this.child.pid;
      this.reaper?.add(this.pid);
    });
    this.child.stdin.on('error', () => {
      /* the exit handler reports it */
    });
    this.child.stderr.on('data', (c) => {
      this.stderrTail = (this.stderrTail + c.toString('utf8')).slice(-2000);
    });
    this.child.stdout.on('data', (c) => this.onData(c));
  }

  onData(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    let nl;
    while ((nl = this.buffer.indexOf(0x0a)) >= 0) {
      const line = this.buffer.subarray(0, nl).toString('utf8').trim();
      this.buffer = this.buffer.subarray(nl + 1);
      if (!line) continue;
      let msg;
      try {
        msg = JSON.parse(line);
      } catch {
        continue;
      }
      this.onMessage(msg);
    }
    if (this.buffer.length > MAX_LINE_BYTES) {
      this.buffer = Buffer.alloc(0);
      this.onClosed(new RpcError('mcp_protocol_error', 'message too large'));
      this.close();
    }
  }

  send(msg) {
    if (this.child.exitCode !== null || this.child.signalCode !== null || !this.child.stdin.writable) return;
    this.child.stdin.write(`${JSON.stringify(msg)}\n`);
  }

  signalGroup(signal) {
    if (this.pid === null) return;
    try {
      process.kill(-this.pid, signal);
    } catch {
      /* the group is gone */
    }
  }

  // SIGTERM to the group; SIGKILL to what is left of it once the server has ended or the grace is over.
  async close() {
    if (this.closing) return this.closing;
    this.closing = (async () => {
      try {
        this.child.stdin.end();
      } catch {
        /* already closed */
      }
      if (this.pid === null) {
        await Promise.race([this.exited, new Promise((r) => setTimeout(r, STOP_GRACE_MS))]);
        if (this.pid === null) return;
      }
      this.signalGroup('SIGTERM');
      let timer;
      await Promise.race([this.exited, new Promise((r) => (timer = setTimeout(r, STOP_GRACE_MS)))]);
      clearTimeout(timer);
      this.signalGroup('SIGKILL');
      await this.exited;
      this.reaper?.remove(this.pid);
    })();
    return this.closing;
  }
}

// One conversation with one server: started, initialised, used, closed.
export class McpSession {
  constructor(config, { reaper = null, clientVersion = '0.1.0' } = {}) {
    this.clientVersion = clientVersion;
    this.transport = config.transport === 'http' ? new HttpTransport(config) : new StdioTransport(config, { reaper });
    this.peer = new JsonRpcPeer((msg) => this.transport.send(msg));
    this.transport.onMessage = (msg) => this.peer.receive(msg);
    this.transport.onClosed = (err) => this.peer.failAll(err);
  }

  async initialize(timeoutMs) {
    const result = await this.peer.request(
      'initialize',
      {
        protocolVersion: PROTOCOL_VERSION,
        capabilities: {},
        clientInfo: { name: 'norvanta-agentd', version: this.clientVersion },
      },
      timeoutMs,
    );
    const init = isPlainObject(result) ? result : {};
    this.transport.protocolVersion = typeof init.protocolVersion === 'string' ? init.protocolVersion : PROTOCOL_VERSION;
    this.peer.notify('notifications/initialized');
    return init;
  }

  // Every page of the tool list; `timeoutMs` is a number or a function giving the time left.
  async listTools(timeoutMs) {
    const left = typeof timeoutMs === 'function' ? timeoutMs : () => timeoutMs;
    const tools = [];
    let cursor;
    for (let page = 0; page < 100; page += 1) {
      const result = await this.peer.request('tools/list', cursor ? { cursor } : {}, left());
      if (isPlainObject(result) && Array.isArray(result.tools)) tools.push(...result.tools.filter(isPlainObject));
      cursor =
        isPlainObject(result) && typeof result.nextCursor === 'string' && result.nextCursor ? result.nextCursor : null;
      if (!cursor) break;
    }
    return tools;
  }

  callTool(name, args, timeoutMs) {
    return this.peer.request('tools/call', { name, arguments: args }, timeoutMs);
  }

  close() {
    this.peer.failAll(new RpcError('mcp_server_failed', 'the session was closed'));
    return this.transport.close();
  }
}

// Runs `fn(session, init)` against a freshly started and initialised server, then closes it (for a
// stdio server: its whole process group). `sessions` (a Set) lists the open ones for the shutdown.
export async function withSession(config, timeoutMs, fn, { reaper = null, sessions = null } = {}) {
  const session = new McpSession(config, { reaper });
  sessions?.add(session);
  try {
    const init = await session.initialize(timeoutMs);
    return await fn(session, init);
  } finally {
    await session.close();
    sessions?.delete(session);
  }
}
