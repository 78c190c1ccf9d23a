// The streamable HTTP transport of MCP: every message is POSTed to the server's one address; a
// request is answered with a JSON body or with an event stream that carries the answer (and
// perhaps messages of the server before it). The session id the server gives with its answer to
// `initialize` goes with every later message, and the session is ended with DELETE at the close.
// Redirects stay within the server's origin (see http-fetch.mjs); what the server sends is bounded
// in size and nesting (see mcp-limits.mjs).
import { RpcError } from './errors.mjs';
import { fetchWithinOrigin, readLimited, RedirectRefused } from './http-fetch.mjs';
import { MAX_MESSAGE_BYTES, MAX_STREAM_BYTES, MAX_JSON_DEPTH, jsonDepth } from './mcp-limits.mjs';
import { parseJson, toJson } from './well-formed.mjs';

const CLOSE_TIMEOUT_MS = 2000;

function networkDetail(err) {
  const cause = err && err.cause;
  if (cause && typeof cause.code === 'string') return cause.code;
  return err && err.message ? err.message : String(err);
}

const tooLarge = (what, limit) => new RpcError('mcp_server_failed', `${what} larger than ${limit / 1024 / 1024} MiB`);

// Reads a body chunk by chunk, at most `limit` bytes (a message, or a whole event stream).
function readBounded(body, limit, onChunk) {
  return readLimited(body, limit, onChunk, () =>
    tooLarge(limit === MAX_MESSAGE_BYTES ? 'a message' : 'an event stream', limit),
  );
}

// Server-sent events: "data:" lines of one event are joined with newlines; a blank line ends it.
// One event (or one unfinished line) larger than `maxEvent` characters is refused. Each chunk is
// looked at once: an unfinished line is kept in pieces until its end arrives, and a line end of
// CR LF split between two chunks counts once.
export function sseParser(onEvent, maxEvent = MAX_MESSAGE_BYTES) {
  const decoder = new TextDecoder();
  const lineEnd = /\r\n|\r|\n/g;
  let pieces = [];
  let pieceSize = 0;
  let afterCr = false;
  let data = [];
  let dataSize = 0;
  const line = (text) => {
    if (text === '') {
      if (data.length) {
        const event = data.join('\n');
        data = [];
        dataSize = 0;
        if (onEvent(event) === false) return false;
      }
    } else if (text.startsWith('data:')) {
      const part = text.slice(text.startsWith('data: ') ? 6 : 5);
      dataSize += part.length + 1;
      data.push(part);
    }
    if (dataSize > maxEvent) throw tooLarge('a message', maxEvent);
    return true;
  };
  return (chunk) => {
    let text = decoder.decode(chunk, { stream: true });
    if (afterCr && text !== '') {
      afterCr = false;
      if (text.startsWith('\n')) text = text.slice(1);
    }
    let start = 0;
    lineEnd.lastIndex = 0;
    for (let m; (m = lineEnd.exec(text));) {
      pieces.push(text.slice(start, m.index));
      const whole = pieces.length === 1 ? pieces[0] : pieces.join('');
      pieces = [];
      pieceSize = 0;
      start = lineEnd.lastIndex;
      if (start === text.length && m[0] === '\r') afterCr = true;
      if (line(whole) === false) return false;
    }
    if (start < text.length) {
      pieces.push(text.slice(start));
      pieceSize += text.length - start;
    }
    if (pieceSize + dataSize > maxEvent) throw tooLarge('a message', maxEvent);
    return true;
  };
}

// One JSON-RPC message from its text, or null for a text that is not JSON. Nesting past the bound
// fails the server: parsing such a text is cheap, but every later step (copying, the answer to the
// page) would walk it recursively.
export function parseMessage(text) {
  if (jsonDepth(text, MAX_JSON_DEPTH) > MAX_JSON_DEPTH)
    throw new RpcError('mcp_server_failed', `a message nested deeper than ${MAX_JSON_DEPTH} levels`);
  try {
    return parseJson(text);
  } catch {
    return null;
  }
}

export class HttpTransport {
  constructor({ url, headers = {} }) {
    this.url = url;
    this.headers = headers;
    this.sessionId = null;
    this.protocolVersion = null;
    this.onMessage = () => {};
    this.onClosed = () => {};
    this.inFlight = new Set();
    this.closed = false;
    this.failed = null;
    this.everAnswered = false;
    this.receivedBytes = 0;
  }

  requestHeaders() {
    const h = {
      ...this.headers,
      'Content-Type': 'application/json',
      Accept: 'application/json, text/event-stream',
    };
    if (this.sessionId) h['Mcp-Session-Id'] = this.sessionId;
    if (this.protocolVersion) h['MCP-Protocol-Version'] = this.protocolVersion;
    return h;
  }

  // Parses and hands on one message; gives the message (null for a text that is not JSON).
  deliver(text) {
    if (this.closed || this.failed) return null;
    const msg = parseMessage(text);
    if (msg !== null) this.onMessage(msg);
    return msg;
  }

  get done() {
    return this.closed || this.failed !== null;
  }

  // The server broke a bound or the protocol: every open request ends, nothing more is read.
  fail(err) {
    if (this.failed || this.closed) return;
    this.failed = err;
    for (const c of this.inFlight) c.abort();
    this.onClosed(err);
  }

  // Sends one message; the promise settles once its answer has been read (never rejects: failures
  // reach the waiting request through onClosed, as the session is then over).
  send(msg) {
    if (this.failed) throw this.failed;
    if (this.closed) throw new RpcError('mcp_server_failed', 'the session was closed');
    const controller = new AbortController();
    this.inFlight.add(controller);
    return this.post(msg, controller)
      .catch((err) => {
        if (this.done) return;
        this.fail(err instanceof RpcError ? err : new RpcError('mcp_server_failed', networkDetail(err)));
      })
      .finally(() => this.inFlight.delete(controller));
  }

  async fetch(method, init) {
    try {
      return await fetchWithinOrigin(this.url, { ...init, method, headers: this.requestHeaders() });
    } catch (err) {
      if (err instanceof RedirectRefused) throw new RpcError('mcp_server_failed', err.reason);
      throw err;
    }
  }

  async post(msg, controller) {
    let res;
    try {
      res = await this.fetch('POST', { body: toJson(msg), signal: controller.signal });
    } catch (err) {
      if (this.done) return;
      if (err instanceof RpcError) throw err;
      throw new RpcError(this.everAnswered ? 'mcp_server_failed' : 'mcp_server_start_failed', networkDetail(err));
    }
    this.everAnswered = true;
    const sid = res.headers.get('mcp-session-id');
    if (sid && !this.sessionId) this.sessionId = sid;
    if (!res.ok) {
      await res.body?.cancel().catch(() => {});
      // A message without an id (a notification or an answer) may be refused without harm.
      if (msg.id === undefined || msg.method === undefined) return;
      throw new RpcError(
        'mcp_server_failed',
        res.status === 404 && this.sessionId ? 'the server ended the session' : `HTTP ${res.status}`,
      );
    }
    const type = (res.headers.get('content-type') || '').toLowerCase();
    if (!res.body || res.status === 202) return;
    const expected = msg.id !== undefined && msg.method !== undefined ? msg.id : undefined;
    if (type.startsWith('text/event-stream')) {
      let answered = false;
      const parse = sseParser((text) => {
        if (this.done) return false;
        const m = this.deliver(text);
        if (m && m.id === expected && m.method === undefined) answered = true;
        return !this.done && !answered;
      });
      await readBounded(res.body, MAX_STREAM_BYTES, (c) => {
        this.receivedBytes += c.length;
        return parse(c);
      });
      if (expected !== undefined && !answered && !this.done)
        throw new RpcError('mcp_server_failed', 'the event stream ended without an answer');
      return;
    }
    const chunks = [];
    await readBounded(res.body, MAX_MESSAGE_BYTES, (c) => {
      this.receivedBytes += c.length;
      chunks.push(Buffer.from(c));
    });
    const text = Buffer.concat(chunks).toString('utf8').trim();
    if (text) this.deliver(text);
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    for (const c of this.inFlight) c.abort();
    if (!this.sessionId) return;
    try {
      const res = await this.fetch('DELETE', { signal: AbortSignal.timeout(CLOSE_TIMEOUT_MS) });
      await res.body?.cancel().catch(() => {});
    } catch {
      /* the server may not offer ending sessions */
    }
  }
}
