// A client for MCP servers that speak newline-delimited JSON-RPC 2.0 over their standard input and output.
import { spawn } from 'node:child_process';
import { childBaseEnv } from './child-env.mjs';
import os from 'node:os';
import path from 'node:path';
import { RpcError } from './errors.mjs';
import { isPlainObject } from './home.mjs';

export const PROTOCOL_VERSION = '2025-06-18';
const MAX_LINE_BYTES = 16 * 1024 * 1024;

export function stdioConfig(name, config) {
  if (!isPlainObject(config)) throw new RpcError('mcp_server_invalid', name);
  if (typeof config.url === 'string')
    throw new RpcError('mcp_transport_unsupported', `${name} is reached over HTTP; only stdio servers are run here`);
  if (typeof config.command !== 'string' || config.command === '')
    throw new RpcError('mcp_server_invalid', `${name} has no command`);
  const args = Array.isArray(config.args) ? config.args.filter((a) => typeof a === 'string') : [];
  const env = childBaseEnv();
  if (isPlainObject(config.env)) for (const [k, v] of Object.entries(config.env)) if (typeof v === 'string') env[k] = v;
  const cwd =
    typeof config.cwd === 'string' && config.cwd !== '' ? path.resolve(os.homedir(), config.cwd) : os.homedir();
  return { command: config.command, args, env, cwd };
}

export class McpSession {
  constructor({ command, args, env, cwd }, { clientVersion = '0.1.0' } = {}) {
    this.pending = new Map();
    this.nextId = 1;
    this.buffer = Buffer.alloc(0);
    this.stderrTail = '';
    this.closed = false;
    this.clientVersion = clientVersion;
    this.child = spawn(command, args, { cwd, env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.exited = new Promise((resolve) => {
      this.child.once('error', () => resolve());
      this.child.once('exit', (code, signal) => {
        this.closed = true;
        const why = `the server exited (${signal ?? code})${this.stderrTail ? `: ${this.stderrTail.trim().slice(-300)}` : ''}`;
        for (const { reject } of this.pending.values()) reject(new RpcError('mcp_server_failed', why));
        this.pending.clear();
        resolve();
      });
    });
    this.child.once('error', (err) => {
      this.closed = true;
      for (const { reject } of this.pending.values()) reject(new RpcError('mcp_server_start_failed', err.message));
      this.pending.clear();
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
      if (line) this.onMessage(line);
    }
    if (this.buffer.length > MAX_LINE_BYTES) {
      this.buffer = Buffer.alloc(0);
      this.fail(new RpcError('mcp_protocol_error', 'message too large'));
    }
  }

  onMessage(line) {
    let msg;
    try {
      msg = JSON.parse(line);
    } catch {
      return;
    }
    if (!isPlainObject(msg) || msg.id === undefined || msg.id === null) return;
    if (msg.method !== undefined) {
      // A request from the server (sampling, roots, …): this client offers none of them.
      this.write({
        jsonrpc: '2.0',
        id: msg.id,
        error: { code: -32601, message: 'method not supported by this client' },
      });
      return;
    }
    const waiter = this.pending.get(msg.id);
    if (!waiter) return;
    this.pending.delete(msg.id);
    if (isPlainObject(msg.error)) {
      waiter.reject(
        new RpcError(
          'mcp_request_failed',
          typeof msg.error.message === 'string' ? msg.error.message : JSON.stringify(msg.error),
        ),
      );
    } else {
      waiter.resolve(msg.result);
    }
  }

  fail(err) {
    for (const { reject } of this.pending.values()) reject(err);
    this.pending.clear();
    this.close();
  }

  write(msg) {
    if (this.closed) return;
    this.child.stdin.write(`${JSON.stringify(msg)}\n`);
  }

  request(method, params, timeoutMs) {
    if (this.closed) return Promise.reject(new RpcError('mcp_server_failed', 'the server is not running'));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new RpcError('mcp_timeout', `${method} took longer than ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, {
        resolve: (v) => {
          clearTimeout(timer);
          resolve(v);
        },
        reject: (e) => {
          clearTimeout(timer);
          reject(e);
        },
      });
      this.write({ jsonrpc: '2.0', id, method, params });
    });
  }

  async initialize(timeoutMs) {
    const result = await this.request(
      'initialize',
      {
        protocolVersion: PROTOCOL_VERSION,
        capabilities: {},
        clientInfo: { name: 'norvanta-agentd', version: this.clientVersion },
      },
      timeoutMs,
    );
    this.write({ jsonrpc: '2.0', method: 'notifications/initialized' });
    return isPlainObject(result) ? result : {};
  }

  async listTools(timeoutMs) {
    const tools = [];
    let cursor;
    for (let page = 0; page < 100; page += 1) {
      const result = await this.request('tools/list', cursor ? { cursor } : {}, timeoutMs);
      if (isPlainObject(result) && Array.isArray(result.tools)) tools.push(...result.tools.filter(isPlainObject));
      cursor =
        isPlainObject(result) && typeof result.nextCursor === 'string' && result.nextCursor ? result.nextCursor : null;
      if (!cursor) break;
    }
    return tools;
  }

  callTool(name, args, timeoutMs) {
    return this.request('tools/call', { name, arguments: args }, timeoutMs);
  }

  close() {
    if (this.closed) return this.exited;
    this.closed = true;
    try {
      this.child.stdin.end();
    } catch {
      /* already closed */
    }
    const t = setTimeout(() => {
      try {
        this.child.kill('SIGKILL');
      } catch {
        /* gone */
      }
    }, 2000);
    this.child.kill('SIGTERM');
    return this.exited.finally(() => clearTimeout(t));
  }
}

// Runs `fn(session)` against a freshly started and initialised server, then stops the server.
export async function withSession(config, timeoutMs, fn) {
  const session = new McpSession(config);
  try {
    const init = await session.initialize(timeoutMs);
    return await fn(session, init);
  } finally {
    await session.close();
  }
}
