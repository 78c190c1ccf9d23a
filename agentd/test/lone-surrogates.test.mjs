// Half of a surrogate pair, sent by any peer or already stored, costs that one character: every
// answer is well-formed JSON (what a strict UTF-8 reader accepts), the character reads U+FFFD, and
// the rest of the answer (other servers, other results) is all there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { startService, tempHome, rawRequest, rpcRequestText, FIXTURES } from './helpers.mjs';

// An escape of half a pair ("\ud800" not preceded by an escaping backslash): JSON.stringify writes
// pairs as they are, so any such escape stands for a lone surrogate.
const LONE_ESCAPE = /(?<!\\)(?:\\\\)*\\u[dD][89a-fA-F][0-9a-fA-F]{2}/;

// The answer as the desktop program reads it: bytes of well-formed UTF-8 holding JSON without a
// lone-surrogate escape.
async function strictCall(svc, method, params = {}) {
  const reply = await rawRequest(svc.port, rpcRequestText(svc.token, method, params));
  const body = reply.slice(reply.indexOf('\r\n\r\n') + 4);
  assert.doesNotMatch(body, LONE_ESCAPE, `${method}: ${body.slice(0, 2000)}`);
  assert.doesNotMatch(body, /[\ud800-\udfff]/u, `${method}: a lone surrogate as a character`);
  return JSON.parse(body);
}

const FFFD = '\ufffd';

test('lone surrogates from MCP servers, process output and stored history cost one character each', async (t) => {
  const stored = `[{"id":"run_old","run_id":"run_old","source":"local","run_type":"command","status":"completed","summary":"old \\ud800 run","started_at":"2026-01-01T00:00:00.000Z","stdout":"out \\udc00"}]`;
  const home = tempHome({
    'mcp.json': {
      mcpServers: {
        good: { command: process.execPath, args: [path.join(FIXTURES, 'mcp-echo-server.mjs')] },
        lone: { command: process.execPath, args: [path.join(FIXTURES, 'mcp-lone-surrogate-server.mjs')] },
      },
    },
    'run-history.json': stored,
  });
  const svc = await startService({ home });
  t.after(() => svc.stop());

  for (const refresh of [true, false]) {
    const catalog = await strictCall(svc, 'get_mcp_catalog', { refresh });
    assert.equal(catalog.ok, true);
    const [good, lone] = catalog.result.servers;
    assert.equal(good.tool_count, 2, `the other server is all there (refresh ${refresh})`);
    assert.deepEqual(lone.server_info, { name: `lone ${FFFD} high`, title: `lone ${FFFD} low`, version: `1${FFFD}` });
    const [first, long] = lone.tools;
    assert.equal(first.name, `lone${FFFD}`);
    assert.equal(first.title, `low ${FFFD} title`);
    assert.equal(first.description, `lone ${FFFD} high`);
    assert.deepEqual(first.input_schema.properties, { [`key${FFFD}`]: { type: 'string', enum: [FFFD, 'ok'] } });
    assert.match(
      long.description,
      /^d+(\u{1F600})?\[… \d+ characters cut\]$/u,
      'a pair at the cut stays whole or goes',
    );
  }

  const result = await strictCall(svc, 'run_mcp_tool', { serverName: 'lone', toolName: 'echo', arguments: {} });
  assert.deepEqual(result.result.content, [{ type: 'text', text: `result ${FFFD} text` }]);
  const failed = await strictCall(svc, 'run_mcp_tool', { serverName: 'lone', toolName: 'fail', arguments: {} });
  assert.equal(failed.error, `mcp_request_failed:failed ${FFFD} here`);

  // Output whose kept end (the last 4 KiB in the history) would begin in the middle of a pair.
  const out = await strictCall(svc, 'run_local_command', {
    command: process.execPath,
    args: ['-e', "process.stdout.write('a\\u{1F600}' + 'b'.repeat(4095))"],
  });
  assert.equal(out.result.status, 'completed');

  const history = await strictCall(svc, 'list_run_history', { limit: 20 });
  const byType = (type) => history.result.filter((i) => i.run_type === type);
  assert.equal(byType('invoke_mcp_tool').length, 2);
  assert.equal(byType('invoke_mcp_tool')[0].error_message, `mcp_request_failed:failed ${FFFD} here`);
  // The list carries the end of the kept output; the entry read by its id, all of it.
  assert.match(byType('command')[0].stdout, /^\[… \d+ characters cut\]b+$/);
  const whole = await strictCall(svc, 'read_run', { runId: byType('command')[0].id });
  assert.match(whole.result.stdout, /^b{4095}$/);
  const old = history.result.find((i) => i.id === 'run_old');
  assert.equal(old.summary, `old ${FFFD} run`);
  assert.equal(old.stdout, `out ${FFFD}`);

  await svc.stop();
  for (const file of ['run-history.json', 'cache/mcp-catalog.json'])
    assert.doesNotMatch(fs.readFileSync(path.join(home, file), 'utf8'), LONE_ESCAPE, `${file} as stored`);
});

test('a registry or skill hub result with a lone surrogate leaves the other results whole', async (t) => {
  const replies = {
    '/servers': `{"servers":[{"name":"bad \\ud800","qualifiedName":"x/bad","description":"\\udc00"},{"name":"good","qualifiedName":"x/good","description":"fine"}]}`,
    '/api/v1/search': `{"results":[{"slug":"bad","displayName":"lone \\udbff","summary":"s"},{"slug":"good","displayName":"Good","summary":"ok"}]}`,
  };
  const fake = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(replies[req.url.split('?')[0]] ?? '{}');
  });
  await new Promise((r) => fake.listen(0, '127.0.0.1', r));
  t.after(() => fake.close());
  const base = `http://127.0.0.1:${fake.address().port}`;
  const svc = await startService({
    home: tempHome({ 'config.json': { daemon: { port: 0 }, endpoints: { skillHub: base, mcpRegistry: base } } }),
  });
  t.after(() => svc.stop());

  const servers = await strictCall(svc, 'search_smithery_mcp_servers', { query: 'x' });
  assert.deepEqual(
    servers.result.results.map((s) => [s.name, s.description]),
    [
      [`bad ${FFFD}`, FFFD],
      ['good', 'fine'],
    ],
  );
  const skills = await strictCall(svc, 'search_clawhub_skills', { query: 'x' });
  assert.deepEqual(
    skills.result.results.map((s) => s.displayName),
    [`lone ${FFFD}`, 'Good'],
  );
});
