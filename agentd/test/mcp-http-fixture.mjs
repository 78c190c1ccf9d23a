// A small streamable-HTTP MCP server on 127.0.0.1 for the service's tests. It answers
// initialize and tools/call as JSON, tools/list as an event stream (a notification first), wants
// its session id on every message after initialize, and records what it was sent.
import http from 'node:http';

export async function startHttpMcp() {
  const seen = [];
  const open = new Set();
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const sid = req.headers['mcp-session-id'] ?? null;
      const body = chunks.length ? JSON.parse(Buffer.concat(chunks).toString('utf8')) : null;
      seen.push({
        method: req.method,
        rpc: body?.method ?? null,
        sid,
        version: req.headers['mcp-protocol-version'] ?? null,
      });
      if (req.method === 'DELETE') return res.writeHead(200).end();
      if (req.method !== 'POST') return res.writeHead(405).end();
      const json = (msg, headers = {}) => {
        res.writeHead(200, { 'Content-Type': 'application/json', ...headers });
        res.end(JSON.stringify({ jsonrpc: '2.0', ...msg }));
      };
      if (body.method === 'initialize') {
        return json(
          {
            id: body.id,
            result: {
              protocolVersion: body.params.protocolVersion,
              capabilities: { tools: {} },
              serverInfo: { name: 'http-fixture' },
            },
          },
          { 'Mcp-Session-Id': 'sess-1' },
        );
      }
      if (sid !== 'sess-1') return res.writeHead(400).end('missing session');
      if (body.id === undefined) return res.writeHead(202).end();
      if (body.method === 'tools/list') {
        res.writeHead(200, { 'Content-Type': 'text/event-stream' });
        res.write(`data: ${JSON.stringify({ jsonrpc: '2.0', method: 'notifications/message', params: {} })}\n\n`);
        const answer = { jsonrpc: '2.0', id: body.id, result: { tools: [{ name: 'echo', inputSchema: {} }] } };
        res.write(`event: message\ndata: ${JSON.stringify(answer)}\n\n`);
        return; // the stream stays open: the client stops reading once it has its answer
      }
      const { name, arguments: args } = body.params;
      if (name === 'echo')
        return json({ id: body.id, result: { content: [{ type: 'text', text: String(args.text) }] } });
      if (name === 'boom') return res.writeHead(500).end('broken');
      if (name === 'slow') return open.add(res); // never answered
      return json({ id: body.id, error: { code: -32602, message: `unknown tool ${name}` } });
    });
  });
  server.on('connection', (s) => {
    open.add(s);
    s.on('close', () => open.delete(s));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}/mcp`,
    seen,
    close: () => {
      for (const s of open) s.destroy?.();
      return new Promise((r) => server.close(r));
    },
  };
}
