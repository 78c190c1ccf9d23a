// The streamable HTTP transport of MCP: every message is POSTed to the server's one address; a
// request is answered with a JSON body or with an event stream that carries the answer (and
// perhaps messages of the server before it). The session id the server gives with its answer to
// `initialize` goes with every later message, and the session is ended with DELETE at the close.
import { RpcError } from './errors.mjs';

const MAX_BODY_BYTES = 16 * 1024 * 1024;
const CLOSE_TIMEOUT_MS = 2000;

function networkDetail(err) {
  const cause = err && err.cause;
  if (cause && typeof cause.code === 'string') return cause.code;
  return err && err.message ? err.message : String(err);
}

// Reads a body as text, at most MAX_BODY_BYTES.
async function readLimited(body, onChunk) {
  const reader = body.getReader();
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return;
    size += value.length;
    if (size > MAX_BODY_BYTES) {
      await reader.cancel().catch(() => {});
      throw new RpcError('mcp_protocol_error', 'message too large');
    }
    if (onChunk(value) === false) {
      await reader.cancel().catch(() => {});
      return;
    }
  }
}

// Server-sent events: "data:" lines of one event are joined with newlines; a blank line ends it.
export function sseParser(onEvent) {
  const decoder = new TextDecoder();
  let pending = '';
  let data = [];
  return (chunk) => {
    pending += decoder.decode(chunk, { stream: true });
    let nl;
    while ((nl = pending.search(/\r\n|\r|\n/)) >= 0) {
      const line = pending.slice(0, nl);
      pending = pending.slice(nl + (pending.startsWith('\r\n', nl) ? 2 : 1));
      if (line === '') {
        if (data.length) {
          const text = data.join('\n');
          data = [];
          if (onEvent(text) === false) return false;
        }
      } else if (line.startsWith('data:')) {
        data.push(line.slice(line.startsWith('data: ') ? 6 : 5));
      }
    }
    return true;
  };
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
    this.everAnswered = false;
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

  deliver(text) {
    let msg;
    try {
      msg = JSON.parse(text);
    } catch {
      return;
    }
    this.onMessage(msg);
  }

  // Sends one message; failures reach the waiting request through onClosed (the session is over).
  send(msg) {
    if (this.closed) throw new RpcError('mcp_server_failed', 'the session was closed');
    const controller = new AbortController();
    this.inFlight.add(controller);
    this.post(msg, controller)
      .catch((err) => {
        if (this.closed) return;
        this.onClosed(err instanceof RpcError ? err : new RpcError('mcp_server_failed', networkDetail(err)));
      })
      .finally(() => this.inFlight.delete(controller));
  }

  async post(msg, controller) {
    let res;
    try {
      res = await fetch(this.url, {
        method: 'POST',
        headers: this.requestHeaders(),
        body: JSON.stringify(msg),
        signal: controller.signal,
      });
    } catch (err) {
      if (this.closed) return;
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
        this.deliver(text);
        try {
          const m = JSON.parse(text);
          if (m && m.id === expected && m.method === undefined) answered = true;
        } catch {
          /* not JSON */
        }
        return !answered;
      });
      await readLimited(res.body, parse);
      if (expected !== undefined && !answered && !this.closed)
        throw new RpcError('mcp_server_failed', 'the event stream ended without an answer');
      return;
    }
    const chunks = [];
    await readLimited(res.body, (c) => chunks.push(Buffer.from(c)));
    const text = Buffer.concat(chunks).toString('utf8').trim();
    if (text) this.deliver(text);
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    for (const c of this.inFlight) c.abort();
    if (!this.sessionId) return;
    try {
      const res = await fetch(this.url, {
        method: 'DELETE',
        headers: this.requestHeaders(),
        signal: AbortSignal.timeout(CLOSE_TIMEOUT_MS),
      });
      await res.body?.cancel().catch(() => {});
    } catch {
      /* the server may not offer ending sessions */
    }
  }
}
