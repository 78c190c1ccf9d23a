// The JSON-RPC 2.0 side of an MCP client: numbered requests with time limits, answers matched by
// id, and requests from the server (sampling, roots, …) turned down, since this client offers none.
import { RpcError } from './errors.mjs';
import { isPlainObject } from './home.mjs';

export class JsonRpcPeer {
  constructor(send) {
    this.send = send;
    this.pending = new Map();
    this.nextId = 1;
    this.failure = null;
  }

  receive(msg) {
    if (Array.isArray(msg)) {
      for (const m of msg) this.receive(m);
      return;
    }
    if (!isPlainObject(msg) || msg.id === undefined || msg.id === null) return;
    if (msg.method !== undefined) {
      this.send({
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
      const text = typeof msg.error.message === 'string' ? msg.error.message : JSON.stringify(msg.error);
      waiter.reject(new RpcError('mcp_request_failed', text));
    } else {
      waiter.resolve(msg.result);
    }
  }

  // Every open request fails with `err`, and so does every later one.
  failAll(err) {
    if (!this.failure) this.failure = err;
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
