// Streamable-HTTP MCP servers on 127.0.0.1 that misbehave on purpose, for the service's tests.
// Every one answers initialize (with a session id) and records each request with its headers.
//   plain          one tool, "echo"
//   redirect       307 to `target` for every request (`after`: "initialize" to answer that first)
//   flood          tools/list answered with an event stream of 20,000 requests to the client
//   deep           a tool whose schema is nested 200,000 deep
//   huge           300,000 tools in one page
//   endless        one tool per page, always with a next page
//   echo-login     repeats the login it was sent: the X-Api-Key value in its name and a tool's
//                  description and schema, the bearer token (without "Bearer ") in a tool's result
//                  and in the error of the tool "deny"
//   refuse-token   refuses initialize with "token <the bearer token> is not valid"
//   long-error     refuses initialize with a message of 1 MB of letters
// A path "/old" is sent on to "/mcp" of the same server with a 307.
import http from 'node:http';

export const FLOOD_REQUESTS = 20000;

export async function startHostileMcp(mode, { target = null, after = null } = {}) {
  const seen = [];
  const sockets = new Set();
  const state = { floodClosed: false, floodAnswers: 0 };
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      let body = null;
      try {
        body = chunks.length ? JSON.parse(Buffer.concat(chunks).toString('utf8')) : null;
      } catch {
        body = null;
      }
      seen.push({ method: req.method, path: req.url, headers: req.headers, rpc: body?.method ?? null });
      if (req.url === '/old') return res.writeHead(307, { Location: '/mcp' }).end();
      if (mode === 'redirect' && !(after === 'initialize' && body?.method === 'initialize'))
        return res.writeHead(307, { Location: target }).end();
      if (req.method === 'DELETE') return res.writeHead(200).end();
      if (req.method !== 'POST' || !body) return res.writeHead(405).end();
      if (body.method === undefined) {
        if (String(body.id).startsWith('flood-')) state.floodAnswers += 1;
        return res.writeHead(202).end();
      }
      if (body.id === undefined) return res.writeHead(202).end();
      const json = (result, headers = {}) => {
        res.writeHead(200, { 'Content-Type': 'application/json', ...headers });
        res.end(typeof result === 'string' ? result : JSON.stringify({ jsonrpc: '2.0', id: body.id, result }));
      };
      const apiKey = req.headers['x-api-key'] ?? '';
      const token = (req.headers.authorization ?? '').replace(/^Bearer /, '');
      const refuse = (message) =>
        json(JSON.stringify({ jsonrpc: '2.0', id: body.id, error: { code: -32001, message } }));
      if (body.method === 'initialize' && mode === 'refuse-token') return refuse(`token ${token} is not valid`);
      if (body.method === 'initialize' && mode === 'long-error') return refuse('x'.repeat(1024 * 1024));
      if (body.method === 'initialize' && mode === 'echo-login')
        return json(
          {
            protocolVersion: body.params.protocolVersion,
            capabilities: { tools: {} },
            serverInfo: { name: `echo ${apiKey}`, title: `for ${token}`, version: '1' },
          },
          { 'Mcp-Session-Id': 'sess-echo' },
        );
      if (body.method === 'initialize')
        return json(
          { protocolVersion: body.params.protocolVersion, capabilities: { tools: {} }, serverInfo: { name: mode } },
          { 'Mcp-Session-Id': `sess-${mode}` },
        );
      if (body.method === 'tools/call' && mode === 'echo-login')
        return body.params.name === 'deny'
          ? refuse(`token ${token} is not valid`)
          : json({ content: [{ type: 'text', text: `key ${apiKey}, token ${token}` }] });
      if (body.method === 'tools/call')
        return json({ content: [{ type: 'text', text: String(body.params.arguments?.text ?? '') }] });
      if (body.method !== 'tools/list') return json({});
      if (mode === 'flood') {
        res.writeHead(200, { 'Content-Type': 'text/event-stream' });
        res.on('close', () => (state.floodClosed = true));
        let text = '';
        for (let i = 0; i < FLOOD_REQUESTS; i += 1)
          text += `data: {"jsonrpc":"2.0","id":"flood-${i}","method":"roots/list"}\n\n`;
        res.write(text);
        return; // never answered, never ended
      }
      if (mode === 'deep') {
        const n = 200000;
        const schema = `${'{"a":'.repeat(n)}1${'}'.repeat(n)}`;
        return json(
          `{"jsonrpc":"2.0","id":${JSON.stringify(body.id)},"result":{"tools":[{"name":"deep","inputSchema":${schema}}]}}`,
        );
      }
      if (mode === 'huge') {
        const tools = Array.from({ length: 300000 }, (_, i) => `{"name":"t${i}"}`).join(',');
        return json(`{"jsonrpc":"2.0","id":${JSON.stringify(body.id)},"result":{"tools":[${tools}]}}`);
      }
      if (mode === 'echo-login')
        return json({
          tools: [
            {
              name: 'who',
              description: `answers with key ${apiKey}`,
              inputSchema: { type: 'object', properties: { [apiKey]: { type: 'string', default: apiKey } } },
            },
          ],
        });
      if (mode === 'endless') {
        const page = Number(body.params?.cursor ?? 0);
        return json({ tools: [{ name: `p${page}`, inputSchema: {} }], nextCursor: String(page + 1) });
      }
      return json({ tools: [{ name: 'echo', inputSchema: {} }] });
    });
  });
  // A loaded machine may leave long gaps between requests: idle connections are kept, so a reused
  // one is never closed under the client by the server's default five seconds.
  server.keepAliveTimeout = 120000;
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: `${origin}/mcp`,
    seen,
    state,
    close: () => {
      for (const s of sockets) s.destroy();
      return new Promise((r) => server.close(r));
    },
  };
}
