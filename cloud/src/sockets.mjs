// WebSocket endpoints. A socket is accepted and then closed with 4403 when the page's origin
// is not allowed, and with 4401 when the session cookie does not name a signed-in user.
import { WebSocketServer } from 'ws';
import { parseCookies, SESSION_COOKIE } from './http/cookies.mjs';
import { isAllowedOrigin, isLoopbackAddress } from './http/origins.mjs';
import { sessionFromToken } from './store/users.mjs';
import { companionSocket } from './sockets/companion.mjs';
import { vadSocket, sttSocket, ttsSocket } from './sockets/voice.mjs';
import { Tracker } from './db/persistent-store.mjs';
import { guardSocket } from './db/guard.mjs';

export const SOCKET_HANDLERS = {
  '/api/v1/companion/ws': companionSocket,
  '/api/v1/voice/ws/vad': vadSocket,
  '/api/v1/voice/ws/stt': sttSocket,
  '/api/v1/voice/ws/tts': ttsSocket,
};

export function attachSockets(server, store, { extraOrigins = [] } = {}) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 4 * 1024 * 1024 });
  server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const handler = SOCKET_HANDLERS[url.pathname];
    if (!handler || !isLoopbackAddress(req.socket.remoteAddress)) {
      socket.end('HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      const origin = req.headers.origin;
      if (origin !== undefined && !isAllowedOrigin(origin, extraOrigins)) {
        ws.close(4403, 'origin_not_allowed');
        return;
      }
      const found = sessionFromToken(store, parseCookies(req.headers.cookie)[SESSION_COOKIE]);
      if (!found) {
        ws.close(4401, 'not_authenticated');
        return;
      }
      // What a connection touches stays tracked while it is open: its messages change records
      // it read earlier, and each change is saved before the next message goes out.
      const tracker = new Tracker();
      guardSocket(store.persistence, tracker, ws);
      store.persistence.track(tracker, () => handler({ ws, store, user: found.user, url }));
    });
  });
  return {
    close() {
      for (const client of wss.clients) client.terminate();
      wss.close();
    },
  };
}
