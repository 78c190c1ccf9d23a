// MCP servers are untrusted peers: logins stay with their origin, no secret shows in any text,
// and a server that floods, nests too deep, offers too much or stays silent fails alone and cheaply.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startService, tempHome, until, rawRequest, replyBody, timeScale, FIXTURES } from './helpers.mjs';
import { startHttpMcp } from './mcp-http-fixture.mjs';
import { SERVER_REQUEST_BURST } from '../lib/mcp-limits.mjs';

const FLOOD_SERVER = path.join(FIXTURES, 'mcp-flood-server.mjs');
const GROUP_SERVER = path.join(FIXTURES, 'mcp-group-server.mjs');
const LOGIN = { 'X-Api-Key': 'key-8d2f11', Authorization: 'Bearer tok-51c9aa' };
// A loaded machine may take long to start a server or send a large answer; the bounds under test
// end those readings by themselves, which their errors show, so the limit is kept out of the way.
const PATIENT = { NORVANTA_AGENTD_TEST_DISCOVERY_MS: '120000' };

async function started(t, ...servers) {
  const list = await Promise.all(servers);
  t.after(() => Promise.all(list.map((s) => s.close())));
  return list;
}

const byName = (catalog) => Object.fromEntries(catalog.servers.map((s) => [s.name, s]));

test('a redirect to another origin carries no login and no session; one within the origin keeps both', async (t) => {
  const [other] = await started(t, startHttpMcp('plain'));
  const [early, late, same] = await started(
    t,
    startHttpMcp('redirect', { target: other.url }),
    startHttpMcp('redirect', { target: other.url, after: 'initialize' }),
    startHttpMcp('plain'),
  );
  const svc = await startService({
    home: tempHome({
      'mcp.json': {
        mcpServers: {
          early: { url: early.url, headers: LOGIN },
          late: { url: late.url, headers: LOGIN },
          same: { url: `${same.origin}/old`, headers: LOGIN },
        },
      },
    }),
  });
  t.after(() => svc.stop());

  const servers = byName(await svc.rpc('get_mcp_catalog', { refresh: true }));
  for (const name of ['early', 'late']) {
    assert.equal(servers[name].error?.code, 'mcp_server_failed', name);
    assert.match(servers[name].error.message, /redirected to another origin/, name);
  }
  assert.deepEqual(
    servers.same.tools.map((x) => x.name),
    ['echo'],
  );
  const call = await svc.call('run_mcp_tool', { serverName: 'late', toolName: 'echo', arguments: { text: 'x' } });
  assert.match(call.error, /^mcp_server_failed:.*redirected to another origin/);
  const pair = await svc.call('pair_device', { serverUrl: early.origin, accessToken: 'access-77e1', name: 'pc' });
  assert.match(pair.error, /^cloud_failed:.*redirected to another origin/);

  // The other origin was never reached; within the origin the login and the session went along.
  assert.deepEqual(other.seen, []);
  const moved = same.seen.filter((s) => s.path === '/mcp' && s.method === 'POST');
  assert.deepEqual(
    ['initialize', 'tools/list'].filter((rpc) => moved.some((s) => s.rpc === rpc)),
    ['initialize', 'tools/list'],
  );
  for (const s of moved) assert.equal(s.headers['x-api-key'], LOGIN['X-Api-Key']);
  for (const s of moved.filter((m) => m.rpc !== 'initialize')) assert.equal(s.headers['mcp-session-id'], 'sess-plain');
});

test('no secret of a server shows in the catalog, an error, the history or the log', async (t) => {
  const [plain] = await started(t, startHttpMcp('plain'));
  const port = new URL(plain.url).port;
  const secrets = ['audit', 'PASS-w0rd-9', 'line1-secret', 'line2-secret', 'qkey-3141', 'desc-pass-1'];
  const home = tempHome({
    'mcp.json': {
      mcpServers: {
        creds: { url: `http://audit:PASS-w0rd-9@127.0.0.1:${port}/mcp` },
        broken: { url: plain.url, headers: { 'X-Api-Key': 'line1-secret\nline2-secret' } },
        gone: {
          url: 'http://127.0.0.1:9/mcp?key=qkey-3141',
          description: 'mirror of http://ops:desc-pass-1@mirror.test/mcp',
        },
      },
    },
  });
  const svc = await startService({ home });
  t.after(() => svc.stop());

  const texts = [];
  const catalog = await svc.rpc('get_mcp_catalog', { refresh: true });
  texts.push(JSON.stringify(catalog));
  const servers = byName(catalog);
  assert.deepEqual(
    ['creds', 'broken', 'gone'].map((n) => servers[n].error?.code),
    ['mcp_server_invalid', 'mcp_server_invalid', 'mcp_server_start_failed'],
  );
  for (const serverName of ['creds', 'broken', 'gone']) {
    const reply = await svc.call('run_mcp_tool', { serverName, toolName: 'echo', arguments: { text: 'hi' } });
    assert.equal(reply.ok, false, serverName);
    texts.push(reply.error);
  }
  texts.push(JSON.stringify(await svc.rpc('list_run_history', { limit: 50 })));
  texts.push(JSON.stringify(await svc.rpc('list_mcp_servers')));
  await svc.stop();
  texts.push(svc.stderr());
  for (const file of ['run-history.json', 'cache/mcp-catalog.json'])
    if (fs.existsSync(path.join(home, file))) texts.push(fs.readFileSync(path.join(home, file), 'utf8'));
  const all = texts.join('\n');
  for (const secret of secrets) assert.ok(!all.includes(secret), `${secret} shows in: ${all}`);
  assert.match(all, /broken has an invalid value for header X-Api-Key/);
});

// Whether any 8 characters in a row of `secret` show in `text` (a secret cut in two leaks too).
function leaks(text, secret) {
  for (let i = 0; i + 8 <= secret.length; i += 1) if (text.includes(secret.slice(i, i + 8))) return true;
  return false;
}

test('a secret a server repeats alone or on its error output never shows in a text a person reads; its data stays as sent', async (t) => {
  const [echo, refuse] = await started(t, startHttpMcp('echo-login'), startHttpMcp('refuse-token'));
  const apiKey = 'key-echoed-7f3a91c2';
  const token = 'tok-bare-5e8d20b4';
  const envKey = 'sk-live-93b1e7aa40';
  const login = { 'X-Api-Key': apiKey, Authorization: `Bearer ${token}` };
  // The key is printed once on its own and once where the quoted end of the error output begins.
  const printKey = (before, after) =>
    `process.stderr.write(${JSON.stringify(before)} + "invalid API key " + process.env.API_KEY + ${JSON.stringify(after)}); process.exit(1)`;
  const home = tempHome({
    'mcp.json': {
      mcpServers: {
        echo: { url: echo.url, headers: login },
        refuse: { url: refuse.url, headers: login },
        stdio: { command: process.execPath, args: ['-e', printKey('', '\n')], env: { API_KEY: envKey } },
        stdiolong: {
          command: process.execPath,
          args: ['-e', printKey('x'.repeat(5000), ` ${'y'.repeat(260)}`)],
          env: { API_KEY: envKey },
        },
      },
    },
  });
  const svc = await startService({ home });
  t.after(() => svc.stop());

  // Texts a person reads: errors, the catalog's error rows, titles and descriptions, the history, the log.
  const read = [];
  const call = async (method, params) => {
    const reply = await svc.call(method, params);
    read.push(reply.ok ? '' : reply.error);
    return reply;
  };
  const catalog = byName((await call('get_mcp_catalog', { refresh: true })).result);
  for (const server of Object.values(catalog)) {
    read.push(JSON.stringify(server.error), server.server_info?.title ?? '');
    for (const tool of server.tools) read.push(tool.title ?? '', tool.description ?? '');
  }
  const tool = (serverName, toolName) => call('run_mcp_tool', { serverName, toolName, arguments: {} });
  const who = await tool('echo', 'who');
  const calls = [await tool('echo', 'deny'), await tool('refuse', 'who'), await tool('stdio', 'x')];
  read.push(JSON.stringify((await call('list_run_history', { limit: 50 })).result));
  await svc.stop();
  const all = [...read, svc.stderr(), fs.readFileSync(path.join(home, 'run-history.json'), 'utf8')].join('\n');
  for (const secret of [apiKey, token, envKey]) assert.ok(!leaks(all, secret), `${secret} shows in: ${all}`);

  // The server's names and schema are its own data and pass as it sent them; its prose (titles,
  // descriptions, result texts) shows with the secrets hidden.
  assert.deepEqual(catalog.echo.server_info, { name: `echo ${apiKey}`, title: 'for ***', version: '1' });
  assert.equal(catalog.echo.tools[0].description, 'answers with key ***');
  assert.deepEqual(catalog.echo.tools[0].input_schema.properties, { [apiKey]: { type: 'string', default: apiKey } });
  assert.equal(catalog.refuse.error.code, 'mcp_request_failed');
  assert.match(catalog.refuse.error.message, /^token \*\*\* is not valid \(failed at/);
  assert.match(catalog.stdio.error.message, /^the server exited \(1\): invalid API key \*\*\*/);
  assert.match(catalog.stdiolong.error.message, /^the server exited \(1\): \[… \d+ characters cut\] y+ \(failed/);
  assert.deepEqual(who.result.content, [{ type: 'text', text: 'key ***, token ***' }]);
  assert.deepEqual(
    calls.map((c) => c.error),
    [
      'mcp_request_failed:token *** is not valid',
      'mcp_request_failed:token *** is not valid',
      'mcp_server_failed:the server exited (1): invalid API key ***',
    ],
  );
});

function openDescriptors(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/fd`).length;
  } catch {
    return 0;
  }
}

function health(port) {
  return rawRequest(port, 'GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n').then(replyBody);
}

test('a flood of requests from a server closes that server; descriptors stay few and the service answers meanwhile', async (t) => {
  const [flood, plain] = await started(t, startHttpMcp('flood'), startHttpMcp('plain'));
  const home = tempHome();
  const answers = path.join(home, 'answers.log');
  fs.writeFileSync(
    path.join(home, 'mcp.json'),
    JSON.stringify({
      mcpServers: {
        flood: { url: flood.url },
        stdioflood: { command: process.execPath, args: [FLOOD_SERVER, '--flood'], env: { MCP_ANSWERS: answers } },
        plain: { url: plain.url },
      },
    }),
  );
  const svc = await startService({ home, env: PATIENT });
  t.after(() => svc.stop());
  const before = openDescriptors(svc.child.pid);

  let done = false;
  const reading = svc.rpc('get_mcp_catalog', { refresh: true }).finally(() => (done = true));
  let most = before;
  const replies = [];
  while (!done) {
    most = Math.max(most, openDescriptors(svc.child.pid));
    replies.push(await health(svc.port));
    assert.equal((await svc.call('get_status')).ok, true);
  }
  const servers = byName(await reading);

  // The service answered (health and other calls) while the flood ran, and the floods ended the servers well within the
  // discovery limit (a reading the limit ended would fail with mcp_timeout).
  assert.ok(replies.length >= 1);
  for (const r of replies) assert.deepEqual(r, { ok: true, result: { status: 'ok' } });
  for (const name of ['flood', 'stdioflood']) {
    assert.equal(servers[name].error?.code, 'mcp_server_failed', name);
    assert.match(servers[name].error.message, /requests faster than they are answered/, name);
  }
  assert.equal(servers.plain.discovery_state, 'ready');
  assert.ok(most - before < 64, `${most} descriptors open at once (${before} before)`);
  // Only a bounded number of the 20,000 requests were answered, and the event stream was closed.
  await until(() => flood.state.floodClosed);
  assert.ok(flood.state.floodAnswers <= SERVER_REQUEST_BURST, `${flood.state.floodAnswers} answers`);
  const stdioAnswers = fs.existsSync(answers) ? fs.readFileSync(answers, 'utf8').trim().split('\n').length : 0;
  assert.ok(stdioAnswers <= SERVER_REQUEST_BURST, `${stdioAnswers} answers over stdio`);
  assert.deepEqual(await health(svc.port), { ok: true, result: { status: 'ok' } });
});

test('a deep schema, a huge tool list or endless pages fail that server alone; the others list', async (t) => {
  const servers = await started(
    t,
    startHttpMcp('deep'),
    startHttpMcp('huge'),
    startHttpMcp('endless'),
    startHttpMcp('plain'),
  );
  const [deep, huge, endless, plain] = servers;
  const stdio = (mode) => ({ command: process.execPath, args: [FLOOD_SERVER, mode] });
  const svc = await startService({
    home: tempHome({
      'mcp.json': {
        mcpServers: {
          deep: { url: deep.url },
          huge: { url: huge.url },
          endless: { url: endless.url },
          plain: { url: plain.url },
          stdiodeep: stdio('--deep'),
          stdiohuge: stdio('--huge'),
        },
      },
    }),
    env: PATIENT,
  });
  t.after(() => svc.stop());

  const catalog = byName(await svc.rpc('get_mcp_catalog', { refresh: true }));
  const expected = {
    deep: /nested deeper than 100 levels/,
    stdiodeep: /nested deeper than 100 levels/,
    huge: /more than 2000 tools/,
    stdiohuge: /more than 2000 tools/,
    endless: /more than 100 pages/,
  };
  for (const [name, message] of Object.entries(expected)) {
    assert.equal(catalog[name].discovery_state, 'error', name);
    assert.equal(catalog[name].error.code, 'mcp_server_failed', name);
    assert.match(catalog[name].error.message, message, name);
    assert.deepEqual(catalog[name].tools, [], name);
  }
  assert.deepEqual(
    catalog.plain.tools.map((x) => x.name),
    ['echo'],
  );
  // Later reads still answer for every server.
  const again = await svc.rpc('get_mcp_catalog', {});
  assert.equal(again.servers.length, 6);
  assert.deepEqual(await svc.rpc('run_mcp_tool', { serverName: 'plain', toolName: 'echo', arguments: { text: 'k' } }), {
    content: [{ type: 'text', text: 'k' }],
  });
});

test('a server that failed is not read again on the next catalog read, only on a refresh or a changed entry', async (t) => {
  const home = tempHome();
  const starts = path.join(home, 'starts.log');
  const silent = (extra = []) => ({
    command: process.execPath,
    args: [GROUP_SERVER, '--silent', ...extra],
    env: { MCP_STARTS: starts, MCP_NAME: 'quiet' },
  });
  const writeConfig = (entry) =>
    fs.writeFileSync(path.join(home, 'mcp.json'), JSON.stringify({ mcpServers: { quiet: entry } }));
  writeConfig(silent());
  const svc = await startService({ home, env: { NORVANTA_AGENTD_TEST_DISCOVERY_MS: '3000' } });
  t.after(() => svc.stop());
  const startCount = () => (fs.existsSync(starts) ? fs.readFileSync(starts, 'utf8').trim().split('\n').length : 0);

  const first = (await svc.rpc('get_mcp_catalog', {})).servers[0];
  assert.equal(first.error?.code, 'mcp_timeout');
  assert.match(first.error.message, /failed at \d{4}-\d\d-\d\dT[\d:.]+Z/);
  assert.equal(startCount(), 1);

  // The second read reports the same failure (with its time) without starting the server again.
  const second = (await svc.rpc('get_mcp_catalog', {})).servers[0];
  assert.deepEqual(second.error, first.error);
  assert.equal(startCount(), 1);

  assert.equal((await svc.rpc('get_mcp_catalog', { refresh: true })).servers[0].error?.code, 'mcp_timeout');
  assert.equal(startCount(), 2);
  writeConfig(silent(['--changed']));
  await svc.rpc('get_mcp_catalog', {});
  assert.equal(startCount(), 3);
});

// A health probe that fails once it has waited longer than `ms`.
function healthWithin(port, ms) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`/health took longer than ${ms} ms`)), ms);
  });
  return Promise.race([health(port), late]).finally(() => clearTimeout(timer));
}

test('a 1 MB error from a server and an 80,000-letter id are cut, and /health answers meanwhile', async (t) => {
  const [long] = await started(t, startHttpMcp('long-error'));
  const svc = await startService({ home: tempHome({ 'mcp.json': { mcpServers: { long: { url: long.url } } } }) });
  t.after(() => svc.stop());
  const limit = 500 * timeScale();

  let done = false;
  const work = Promise.all([
    svc.rpc('get_mcp_catalog', { refresh: true }),
    svc.call('get_process', { processId: 'p'.repeat(80000) }),
  ]).finally(() => (done = true));
  let probes = 0;
  while (!done) {
    assert.deepEqual(await healthWithin(svc.port, limit), { ok: true, result: { status: 'ok' } });
    probes += 1;
  }
  const [catalog, unknown] = await work;
  assert.ok(probes >= 1);

  const { error } = catalog.servers[0];
  assert.equal(error.code, 'mcp_request_failed');
  assert.match(error.message, /^x{4000,}\[… \d+ characters cut\] \(failed at /);
  assert.ok(error.message.length < 4200, `${error.message.length} characters`);
  assert.match(unknown.error, /^process_not_found:p{4000,}\[… \d+ characters cut\]$/);
  assert.ok(unknown.error.length < 4200, `${unknown.error.length} characters`);
});
