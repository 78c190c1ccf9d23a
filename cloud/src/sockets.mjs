// WebSocket endpoints (filled in with the companion and voice groups).

export function attachSockets(server) {
  server.on('upgrade', (req, socket) => {
    socket.end('HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n');
  });
  return { close() {} };
}
