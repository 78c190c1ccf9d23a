// Clients for MCP servers: JSON-RPC 2.0 over a server's standard input and output (newline
// delimited), or over streamable HTTP (POST, answered as JSON or as an event stream).
import { childBaseEnv } from './child-env.mjs';
import os from 'node:os';
import { RpcError } from './errors.mjs';
import { isPlainObject, userPath } from './home.mjs';
import { JsonRpcPeer } from './mcp-rpc.mjs';
import { HttpTransport, parseMessage } from './mcp-http.mjs';
import { MAX_MESSAGE_BYTES, MAX_TOOLS, MAX_TOOL_PAGES, MAX_TOOL_LIST_BYTES } from './mcp-limits.mjs';
import { largeRequest } from './reclaim.mjs';
import { HEADER_TOKEN, serverSecrets } from './secrets.mjs';
import { cutText } from './text-bound.mjs';
import { tailOf, toJson } from './well-formed.mjs';
import { ContainedRun } from './launcher.mjs';

export const PROTOCOL_VERSION = '2025-06-18';
// A session that received more than this is followed by a garbage collection once it has ended.
const RECLAIM_AFTER_BYTES = 1024 * 1024;
// The end of a stdio server's error output quoted when it exits, and how much of it is held.
export const STDERR_TAIL_CHARS = 300;
const STDERR_HELD_CHARS = 2000;
// How long a stdio server has to end after SIGTERM before what is left of its tree is killed.
export const STOP_GRACE_MS = 2000;

function stringMap(value) {
  const out = {};
  if (isPlainObject(value)) for (const [k, v] of Object.entries(value)) if (typeof v === 'string') out[k] = v;
  return out;
}

// How a configured server is reached: {transport "stdio", command, args, env, cwd} or
// {transport "http", url, headers}; both with the server's `secrets` (see serverSecrets).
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
    // fetch would refuse these with a message that quotes them; they are refused here, unquoted.
    if (url.username || url.password)
      throw new RpcError('mcp_server_invalid', `${name} has credentials in its url (give them as headers)`);
    const headers = stringMap(config.headers);
    for (const [key, value] of Object.entries(headers)) {
      if (!HEADER_TOKEN.test(key)) throw new RpcError('mcp_server_invalid', `${name} has an invalid header name`);
      if (/[\r\n\0]/.test(value))
        throw new RpcError('mcp_server_invalid', `${name} has an invalid value for header ${key}`);
    }
    return { transport: 'http', url: url.href, headers, secrets: serverSecrets(config) };
  }
  if (typeof config.command !== 'string' || config.command === '')
    throw new RpcError('mcp_server_invalid', `${name} has no command`);
  const args = Array.isArray(config.args) ? config.args.filter((a) => typeof a === 'string') : [];
  const env = { ...childBaseEnv(), ...stringMap(config.env) };
  const cwd = typeof config.cwd === 'string' && config.cwd !== '' ? userPath(config.cwd) : os.homedir();
  return { transport: 'stdio', command: config.command, args, env, cwd, secrets: serverSecrets(config) };
}

// After the server has ended, how long its last output may take to arrive (when a program it
// started still holds its output open, the end of that output never comes).
const LAST_OUTPUT_MS = 500;

// Exit statuses that mean the server's program could not be run at all.
const NOT_STARTED = new Set([126, 127]);

function exitText(status) {
  if (status > 128) {
    const name = Object.keys(os.constants.signals).find((k) => os.constants.signals[k] === status - 128);
    if (name) return name;
  }
  return String(status);
}

// A stdio server runs under the service's launcher (see launcher.mjs), which reports once the
// server runs and when it has ended, and reaps every process the server starts; when the service
// stops or dies the launcher ends the whole tree, so programs the server started do not outlive it.
class StdioTransport {
  constructor({ command, args, env, cwd, secrets = [] }) {
    this.partial = [];
    this.partialBytes = 0;
    this.receivedBytes = 0;
    this.secrets = secrets;
    this.stderrTail = '';
    this.stderrChars = 0;
    this.failed = null;
    this.onMessage = () => {};
    this.onClosed = () => {};
    this.tree = new ContainedRun({
      file: command,
      args,
      cwd,
      env,
      stdio: ['pipe', 'pipe', 'pipe'],
      graceMs: STOP_GRACE_MS,
    });
    this.child = this.tree.child;
    this.serverPid = null;
    let started;
    let ended;
    this.started = new Promise((r) => (started = r));
    this.serverEnded = new Promise((r) => (ended = r));
    this.serverGone = (status) => {
      if (this.serverStatus !== undefined) return;
      this.serverStatus = status;
      const held = this.stderrTail.trim();
      const tail = cutText(held, STDERR_TAIL_CHARS, {
        secrets: this.secrets,
        keep: 'tail',
        omitted: this.stderrChars - this.stderrTail.length,
      });
      const why = `the server exited (${status === null ? 'ended' : exitText(status)})${tail ? `: ${tail}` : ''}`;
      this.onClosed(
        new RpcError(status !== null && NOT_STARTED.has(status) ? 'mcp_server_start_failed' : 'mcp_server_failed', why),
      );
      ended();
    };
    // Every process of the server's tree has ended (the launcher has exited).
    this.treeEnded = new Promise((resolve) => {
      this.tree.onEnded = () => {
        this.serverGone(this.exitStatus ?? null);
        started();
        ended();
        resolve();
      };
    });
    this.tree.onStarted = (pid) => {
      this.serverPid = pid;
      started();
    };
    this.tree.onFailed = (err) => {
      if (err.notRun) {
        // The launcher ran; the server's program could not.
        this.stderrTail = `cannot run ${command}: ${err.code}`;
        this.stderrChars = this.stderrTail.length;
        this.serverGone(127);
      } else {
        this.onClosed(new RpcError('mcp_server_start_failed', err.message));
        ended();
      }
      started();
    };
    // The last answers may still be in the pipe: they are read before the end is reported.
    this.tree.onExit = ({ code, signal }) => {
      const status = code ?? 128 + (os.constants.signals[signal] ?? 0);
      this.exitStatus = status;
      const timer = setTimeout(() => this.serverGone(status), LAST_OUTPUT_MS);
      this.outputEnded.then(() => {
        clearTimeout(timer);
        this.serverGone(status);
      });
    };
    this.child.stdin.on('error', () => {
      /* the exit report tells why */
    });
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (text) => {
      this.stderrChars += text.length;
      this.stderrTail = tailOf(this.stderrTail + text, STDERR_HELD_CHARS);
    });
    this.child.stdout.on('data', (c) => this.onData(c));
    this.outputEnded = new Promise((r) => this.child.stdout.once('end', r));
  }

  // Newline-delimited messages; a line longer than the message bound fails the server.
  onData(chunk) {
    this.receivedBytes += chunk.length;
    let start = 0;
    let nl;
    while (!this.failed && (nl = chunk.indexOf(0x0a, start)) >= 0) {
      const piece = chunk.subarray(start, nl);
      start = nl + 1;
      const size = this.partialBytes + piece.length;
      const line = this.partial.length ? Buffer.concat([...this.partial, piece], size) : piece;
      this.partial = [];
      this.partialBytes = 0;
      if (size > MAX_MESSAGE_BYTES) return this.fail(new RpcError('mcp_server_failed', 'a message larger than 16 MiB'));
      this.line(line);
    }
    if (this.failed || start >= chunk.length) return;
    this.partial.push(chunk.subarray(start));
    this.partialBytes += chunk.length - start;
    if (this.partialBytes > MAX_MESSAGE_BYTES)
      this.fail(new RpcError('mcp_server_failed', 'a message larger than 16 MiB'));
  }

  line(buf) {
    const text = buf.toString('utf8').trim();
    if (!text) return;
    let msg;
    try {
      msg = parseMessage(text);
    } catch (err) {
      this.fail(err);
      return;
    }
    if (msg !== null) this.onMessage(msg);
  }

  // The server broke a bound: nothing more is read, open requests fail, and the server is stopped.
  fail(err) {
    if (this.failed) return;
    this.failed = err;
    this.partial = [];
    this.partialBytes = 0;
    this.child.stdout.pause();
    this.onClosed(err);
    this.close();
  }

  // Resolves once the message has been handed to the system (or could not be).
  send(msg) {
    if (this.failed || this.serverStatus !== undefined || !this.child.stdin.writable) return Promise.resolve();
    return new Promise((resolve) => this.child.stdin.write(`${toJson(msg)}\n`, () => resolve()));
  }

  // SIGTERM to every process of the server's tree; SIGKILL to what is left of it once the server
  // has ended or the grace is over; closed once no process of the tree is left.
  async close() {
    if (this.closing) return this.closing;
    this.closing = (async () => {
      try {
        this.child.stdin.end();
      } catch {
        /* already closed */
      }
      const grace = () => new Promise((r) => setTimeout(r, STOP_GRACE_MS).unref());
      await Promise.race([this.started, grace()]);
      this.tree.end('SIGTERM');
      await Promise.race([this.serverEnded, grace()]);
      this.tree.kill();
      await this.treeEnded;
    })();
    return this.closing;
  }
}

// One conversation with one server: started, initialised, used, closed.
export class McpSession {
  constructor(config, { clientVersion = '0.1.0' } = {}) {
    this.clientVersion = clientVersion;
    this.transport = config.transport === 'http' ? new HttpTransport(config) : new StdioTransport(config);
    this.peer = new JsonRpcPeer((msg) => this.transport.send(msg), {
      onFatal: (err) => this.transport.fail(err),
      secrets: config.secrets,
    });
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

  // Every page of the tool list; `timeoutMs` is a number or a function giving the time left. A list
  // past the bounds (tools, pages, bytes) fails the server rather than being cut short unnoticed.
  async listTools(timeoutMs) {
    const left = typeof timeoutMs === 'function' ? timeoutMs : () => timeoutMs;
    const tools = [];
    const firstByte = this.transport.receivedBytes;
    let cursor = null;
    for (let page = 0; ; page += 1) {
      if (page >= MAX_TOOL_PAGES)
        throw new RpcError('mcp_server_failed', `the tool list has more than ${MAX_TOOL_PAGES} pages`);
      const result = await this.peer.request('tools/list', cursor ? { cursor } : {}, left());
      const list = isPlainObject(result) && Array.isArray(result.tools) ? result.tools : [];
      if (tools.length + list.length > MAX_TOOLS)
        throw new RpcError('mcp_server_failed', `the server offers more than ${MAX_TOOLS} tools`);
      if (this.transport.receivedBytes - firstByte > MAX_TOOL_LIST_BYTES)
        throw new RpcError(
          'mcp_server_failed',
          `the tool list is larger than ${MAX_TOOL_LIST_BYTES / 1024 / 1024} MiB`,
        );
      for (const t of list) if (isPlainObject(t)) tools.push(t);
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
// stdio server: every process of its tree). `sessions` (a Set) lists the open ones for the shutdown.
// A server that sent much is followed by a garbage collection, so its memory goes back at once.
export async function withSession(config, timeoutMs, fn, { sessions = null } = {}) {
  const session = new McpSession(config);
  sessions?.add(session);
  try {
    const init = await session.initialize(timeoutMs);
    return await fn(session, init);
  } finally {
    await session.close();
    sessions?.delete(session);
    if (session.transport.receivedBytes > RECLAIM_AFTER_BYTES) largeRequest()();
  }
}
