// Builds the HTTP server (REST, event streams and WebSockets) bound to loopback.
import http from 'node:http';
import { createStore } from './store/store.mjs';
import { MEMORY } from './db/path.mjs';
import { createApp } from './app.mjs';
import { attachSockets } from './sockets.mjs';

export const DEFAULT_PORT = 5066;
export const HOST = '127.0.0.1';

// Starts the service; resolves with {server, store, port, url, close}. Port 0 picks a free one.
// `database` is the file that keeps the data (":memory:", the default, keeps nothing).
export async function startServer({ port = DEFAULT_PORT, extraOrigins = [], log, database = MEMORY } = {}) {
  const store = createStore({}, { database });
  const handler = createApp(store, { extraOrigins, log });
  const server = http.createServer((req, res) => {
    handler(req, res).catch((err) => {
      console.error(`norvanta-cloud: unhandled request failure: ${err?.stack ?? err}`);
      if (!res.headersSent) res.writeHead(500, { 'Content-Type': 'application/json' });
      res.end('{"detail":"internal_error"}');
    });
  });
  const sockets = attachSockets(server, store, { extraOrigins });
  return new Promise((resolve, reject) => {
    const failed = (err) => {
      sockets.close();
      store.persistence.close();
      reject(err);
    };
    server.once('error', failed);
    server.listen(port, HOST, () => {
      server.off('error', failed);
      const actual = server.address().port;
      resolve({
        server,
        store,
        port: actual,
        url: `http://${HOST}:${actual}`,
        close: () =>
          new Promise((done) => {
            sockets.close();
            for (const listener of store.notificationListeners) listener.close();
            server.closeAllConnections?.();
            server.close(() => {
              store.persistence.close();
              done();
            });
          }),
      });
    });
  });
}
