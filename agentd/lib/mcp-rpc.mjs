// The JSON-RPC 2.0 side of an MCP client: numbered requests with time limits, answers matched by
// id, and requests from the server (sampling, roots, …) turned down, since this client offers none.
// Those refusals are bounded: a few are sent at a time, and a server that asks faster than that
// (past a burst, at more than a steady rate) fails as a whole, so a flood costs neither
// connections nor memory.
import { RpcError } from './errors.mjs';
import { isPlainObject } from './home.mjs';
import { ANSWERS_IN_FLIGHT, SERVER_REQUEST_BURST, SERVER_REQUESTS_PER_SECOND, RateBound } from './mcp-limits.mjs';

export class JsonRpcPeer {
  // `send(msg)` may return a promise that settles once the message is out; `onFatal(err)` is told
  // when the server broke a bound (the transport then stops reading it). `secrets` are the server's
  // (see serverSecrets): its error messages are cut without splitting one.
  constructor(send, { onFatal = () => {}, secrets = [] } = {}) {
    this.send = send;
    this.onFatal = onFatal;
    this.secrets = secrets;
    this.pending = new Map();
    this.nextId = 1;
    this.failure = null;
    this.answers = [];
    this.answering = 0;
    this.rate = new RateBound(SERVER_REQUEST_BURST, SERVER_REQUESTS_PER_SECOND);
  }

  receive(msg) {
    if (this.failure) return;
    if (Array.isArray(msg)) {
      for (const m of msg) this.receive(m);
      return;
    }
    if (!isPlainObject(msg) || msg.id === undefined || msg.id === null) return;
    if (msg.method !== undefined) {
      this.refuse(msg.id);
      return;
    }
    const waiter = this.pending.get(msg.id);
    if (!waiter) return;
    this.pending.delete(msg.id);
    if (isPlainObject(msg.error)) {
      const text = typeof msg.error.message === 'string' ? msg.error.message : JSON.stringify(msg.error);
      waiter.reject(new RpcError('mcp_request_failed', text, { secrets: this.secrets }));
    } else {
      waiter.resolve(msg.result);
    }
  }

  // Queues the refusal of a request from the server, or fails the server past the bounds.
  refuse(id) {
    if (this.answers.length + this.answering >= SERVER_REQUEST_BURST || !this.rate.take()) {
      const err = new RpcError(
        'mcp_server_failed',
        `the server sent requests faster than they are answered (more than ${SERVER_REQUEST_BURST} at once or ${SERVER_REQUESTS_PER_SECOND} a second)`,
      );
      this.answers = [];
      this.failAll(err);
      this.onFatal(err);
      return;
    }
    this.answers.push({ jsonrpc: '2.0', id, error: { code: -32601, message: 'method not supported by this client' } });
    this.pump();
  }

  pump() {
    while (this.answering < ANSWERS_IN_FLIGHT && this.answers.length && !this.failure) {
      const answer = this.answers.shift();
      this.answering += 1;
      let sent;
      try {
        sent = Promise.resolve(this.send(answer));
      } catch {
        sent = Promise.resolve();
      }
      sent
        .catch(() => {})
        .finally(() => {
          this.answering -= 1;
          this.pump();
        });
    }
  }

  // Every open request fails with `err`, and so does every later one.
  failAll(err) {
    if (!this.failure) this.failure = err;
    this.answers = [];
    for (const { reject } of this.pending.values()) reject(err);
    this.pending.clear();
  }

  notify(method, params) {
    if (this.failure) return;
    this.send(params === undefined ? { jsonrpc: '2.0', method } : { jsonrpc: '2.0', method, params });
  }

  request(method, params, timeoutMs) {
    if (this.failure) return Promise.reject(this.failure);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => {
          this.pending.delete(id);
          reject(new RpcError('mcp_timeout', `${method} took longer than ${timeoutMs} ms`));
        },
        Math.max(1, timeoutMs),
      );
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
      try {
        this.send({ jsonrpc: '2.0', id, method, params });
      } catch (err) {
        this.pending.get(id)?.reject(err instanceof RpcError ? err : new RpcError('mcp_server_failed', err.message));
        this.pending.delete(id);
      }
    });
  }
}
