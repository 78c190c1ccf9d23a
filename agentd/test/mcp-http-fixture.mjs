// Streamable-HTTP MCP servers on 127.0.0.1 for the service's tests, one per mode. Every one
// answers initialize with a session id of its own, records each request (method, path, headers,
// the JSON-RPC method, the session id and protocol version it carried) and can be closed with
// the connections and answers it still holds.
//   session        wants its session id on every message after initialize; tools/list as an
//                  event stream (a notification first) left open; tools "echo", "boom" (a 500)
//                  and "slow" (never answered)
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
//   says           says what the test gave as `said` ({title, description, error, result}): its
//                  title, the tool "say"'s description and result, the error of the tool "fail"
// A path "/old" is sent on to "/mcp" of the same server with a 307.
import http from 'node:http';

export const FLOOD_REQUESTS = 20000;

// The tools/list answer of a mode, as the text to send, or null for the modes that answer it
// otherwise (an event stream).
function toolsList(mode, id, params, login, said) {
  const answer = (result) => JSON.stringify({ jsonrpc: '2.0', id, result });
  if (mode === 'deep') {
    const n = 200000;
    const schema = `${'{"a":'.repeat(n)}1${'}'.repeat(n)}`;
    return `{"jsonrpc":"2.0","id":${JSON.stringify(id)},"result":{"tools":[{"name":"deep","inputSchema":${schema}}]}}`;
  }
  if (mode === 'huge') {
    const tools = Array.from({ length: 300000 }, (_, i) => `{"name":"t${i}"}`).join(',');
    return `{"jsonrpc":"2.0","id":${JSON.stringify(id)},"result":{"tools":[${tools}]}}`;
  }
  if (mode === 'echo-login')
    return answer({
      tools: [
        {
          name: 'who',
          description: `answers with key ${login.apiKey}`,
          inputSchema: { type: 'object', properties: { [login.apiKey]: { type: 'string', default: login.apiKey } } },
        },
      ],
    });
  if (mode === 'says')
    return answer({
      tools: [
        { name: 'say', description: said.description, inputSchema: { type: 'object' } },
        { name: 'fail', description: 'fails', inputSchema: { type: 'object' } },
      ],
    });
  if (mode === 'endless') {
    const page = Number(params?.cursor ?? 0);
    return answer({ tools: [{ name: `p${page}`, inputSchema: {} }], nextCursor: String(page + 1) });
  }
  return answer({ tools: [{ name: 'echo', inputSchema: {} }] });
}

export async function startHttpMcp(mode = 'session', { target = null, after = null, said = null } = {}) {
  const seen = [];
  const held = new Set(); // connections, and answers never given
  const state = { floodClosed: false, floodAnswers: 0 };
  const sessionId = mode === 'session' ? 'sess-1' : mode === 'echo-login' ? 'sess-echo' : `sess-${mode}`;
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
      const sid = req.headers['mcp-session-id'] ?? null;
      seen.push({
        method: req.method,
        path: req.url,
        headers: req.headers,
        rpc: body?.method ?? null,
        sid,
        version: req.headers['mcp-protocol-version'] ?? null,
      });
      if (req.url === '/old') return res.writeHead(307, { Location: '/mcp' }).end();
      if (mode === 'redirect' && !(after === 'initialize' && body?.method === 'initialize'))
        return res.writeHead(307, { Location: target }).end();
      if (req.method === 'DELETE') return res.writeHead(200).end();
      if (req.method !== 'POST' || !body) return res.writeHead(405).end();
      if (mode === 'session' && body.method !== 'initialize' && sid !== sessionId)
        return res.writeHead(400).end('missing session');
      if (body.method === undefined) {
        if (String(body.id).startsWith('flood-')) state.floodAnswers += 1;
        return res.writeHead(202).end();
      }
      if (body.id === undefined) return res.writeHead(202).end();
      const send = (text, headers = {}) => {
        res.writeHead(200, { 'Content-Type': 'application/json', ...headers });
        res.end(text);
      };
      const json = (result, headers) => send(JSON.stringify({ jsonrpc: '2.0', id: body.id, result }), headers);
      const refuse = (message, code = -32001) =>
        send(JSON.stringify({ jsonrpc: '2.0', id: body.id, error: { code, message } }));
      const login = {
        apiKey: req.headers['x-api-key'] ?? '',
        token: (req.headers.authorization ?? '').replace(/^Bearer /, ''),
      };

      if (body.method === 'initialize') {
        if (mode === 'refuse-token') return refuse(`token ${login.token} is not valid`);
        if (mode === 'long-error') return refuse('x'.repeat(1024 * 1024));
        const serverInfo =
          mode === 'echo-login'
            ? { name: `echo ${login.apiKey}`, title: `for ${login.token}`, version: '1' }
            : mode === 'says'
              ? { name: 'says', title: said.title, version: '1' }
              : { name: mode === 'session' ? 'http-fixture' : mode };
        return json(
          { protocolVersion: body.params.protocolVersion, capabilities: { tools: {} }, serverInfo },
          { 'Mcp-Session-Id': sessionId },
        );
      }
      if (body.method === 'tools/call') {
        const { name, arguments: args } = body.params;
        if (mode === 'echo-login')
          return name === 'deny'
            ? refuse(`token ${login.token} is not valid`)
            : json({ content: [{ type: 'text', text: `key ${login.apiKey}, token ${login.token}` }] });
        if (mode === 'says')
          return name === 'fail' ? refuse(said.error) : json({ content: [{ type: 'text', text: said.result }] });
        if (mode === 'session' && name === 'boom') return res.writeHead(500).end('broken');
        if (mode === 'session' && name === 'slow') return held.add(res); // never answered
        if (mode === 'session' && name !== 'echo') return refuse(`unknown tool ${name}`, -32602);
        return json({ content: [{ type: 'text', text: String(args?.text ?? '') }] });
      }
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
      if (mode === 'session') {
        res.writeHead(200, { 'Content-Type': 'text/event-stream' });
        res.write(`data: ${JSON.stringify({ jsonrpc: '2.0', method: 'notifications/message', params: {} })}\n\n`);
        const answer = { jsonrpc: '2.0', id: body.id, result: { tools: [{ name: 'echo', inputSchema: {} }] } };
        res.write(`event: message\ndata: ${JSON.stringify(answer)}\n\n`);
        return; // the stream stays open: the client stops reading once it has its answer
      }
      return send(toolsList(mode, body.id, body.params, login, said));
    });
  });
  // A loaded machine may leave long gaps between requests: idle connections are kept, so a reused
  // one is never closed under the client by the server's default five seconds.
  server.keepAliveTimeout = 120000;
  server.on('connection', (s) => {
    held.add(s);
    s.on('close', () => held.delete(s));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: `${origin}/mcp`,
    seen,
    state,
    close: () => {
      for (const s of held) s.destroy?.();
      return new Promise((r) => server.close(r));
    },
  };
}
