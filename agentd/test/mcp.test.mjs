// MCP servers over streamable HTTP, process groups of stdio servers, and discovery of several at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startService, tempHome, until, FIXTURES } from './helpers.mjs';
import { startHttpMcp } from './mcp-http-fixture.mjs';

const GROUP_SERVER = path.join(FIXTURES, 'mcp-group-server.mjs');

test('a streamable HTTP server is discovered and called, with the errors of a stdio server', async (t) => {
  const mcp = await startHttpMcp();
  t.after(() => mcp.close());
  const svc = await startService({
    home: tempHome({
      'mcp.json': {
        mcpServers: {
          web: { url: `${mcp.url}?key=secret` },
          gone: { url: 'http://127.0.0.1:9/mcp' },
          ftp: { url: 'ftp://127.0.0.1/mcp' },
        },
      },
    }),
  });
  t.after(() => svc.stop());

  const catalog = await svc.rpc('get_mcp_catalog', { refresh: true });
  const byName = Object.fromEntries(catalog.servers.map((s) => [s.name, s]));
  assert.equal(byName.web.discovery_state, 'ready');
  assert.equal(byName.web.transport, 'http');
  assert.equal(byName.web.url, `${mcp.url}?key=***`);
  assert.deepEqual(
    byName.web.tools.map((x) => x.name),
    ['echo'],
  );
  assert.equal(byName.gone.error.code, 'mcp_server_start_failed');
  assert.equal(byName.ftp.error.code, 'mcp_transport_unsupported');

  const result = await svc.rpc('run_mcp_tool', { serverName: 'web', toolName: 'echo', arguments: { text: 'hi' } });
  assert.deepEqual(result, { content: [{ type: 'text', text: 'hi' }] });
  const cases = [
    [{ toolName: 'nope' }, /^mcp_request_failed:unknown tool nope$/],
    [{ toolName: 'boom' }, /^mcp_server_failed:HTTP 500$/],
    [{ toolName: 'slow', timeoutMs: 300 }, /^mcp_timeout:/],
    [{ serverName: 'gone', toolName: 'echo' }, /^mcp_server_start_failed:/],
  ];
  for (const [params, error] of cases)
    assert.match((await svc.call('run_mcp_tool', { serverName: 'web', ...params })).error, error, params.toolName);

  // After initialize every message carries the session and the protocol version; each session is ended.
  const posts = mcp.seen.filter((s) => s.method === 'POST' && s.rpc !== 'initialize');
  assert.ok(posts.length > 0);
  for (const s of posts) assert.deepEqual([s.sid, s.version], ['sess-1', '2025-06-18'], s.rpc);
  await until(() => mcp.seen.filter((s) => s.method === 'DELETE').length >= 5);
});

function groupGone(pids) {
  return pids.every((pid) => {
    try {
      process.kill(pid, 0);
      return false;
    } catch {
      return true;
    }
  });
}

async function groupServerHome(mode, detached = false) {
  const home = tempHome();
  const pidFile = path.join(home, 'group.pids');
  fs.writeFileSync(
    path.join(home, 'mcp.json'),
    JSON.stringify({
      mcpServers: {
        group: {
          command: process.execPath,
          args: [GROUP_SERVER, mode],
          env: { MCP_GROUP_PIDS: pidFile, MCP_GROUP_DETACHED: detached ? '1' : '0' },
        },
      },
    }),
  );
  const pids = async () =>
    (await until(() => fs.existsSync(pidFile) && fs.readFileSync(pidFile, 'utf8'))).split(' ').map(Number);
  return { home, pids };
}

test('no process a stdio server started is left after a call, a stop or a kill of the service', async () => {
  const ends = [
    ['a finished call', '', async () => {}],
    // The server's group outlives the server here: it is still ended, by its own leader.
    ['a server that ended itself', '--exit-after-call', async () => {}],
    ['a stop mid-call', '--hang-call', (svc) => svc.call('shutdown')],
    ['a kill mid-call', '--hang-call', (svc) => svc.child.kill('SIGKILL')],
  ];
  // Also when the server's child left its process group and session.
  for (const [label, mode, end, detached] of ends.flatMap((e) => [
    [...e, false],
    [`${e[0]} (child in its own session)`, e[1], e[2], true],
  ])) {
    const { home, pids } = await groupServerHome(mode, detached);
    const svc = await startService({ home });
    const call = svc.call('run_mcp_tool', { serverName: 'group', toolName: 'wait' }).catch(() => null);
    const group = await pids();
    if (!mode.startsWith('--hang'))
      assert.deepEqual((await call).result, { content: [{ type: 'text', text: 'done' }] });
    await end(svc);
    await until(() => groupGone(group), { timeoutMs: 8000 }).catch(() => assert.fail(`${label}: ${group} still run`));
    await call;
    await svc.stop();
  }
});

test('discovery reads servers at once, each within its own limit', async (t) => {
  const home = tempHome();
  const starts = path.join(home, 'starts.log');
  const silent = (name) => ({
    command: process.execPath,
    args: [GROUP_SERVER, '--silent'],
    env: { MCP_STARTS: starts, MCP_NAME: name },
  });
  fs.writeFileSync(path.join(home, 'mcp.json'), JSON.stringify({ mcpServers: { a: silent('a'), b: silent('b') } }));
  const limit = 3000;
  const svc = await startService({ home, env: { NORVANTA_AGENTD_TEST_DISCOVERY_MS: String(limit) } });
  t.after(() => svc.stop());
  const catalog = await svc.rpc('get_mcp_catalog', { refresh: true });
  assert.deepEqual(
    catalog.servers.map((s) => [s.name, s.error?.code]),
    [
      ['a', 'mcp_timeout'],
      ['b', 'mcp_timeout'],
    ],
  );
  // The second server started while the first one was still waited for.
  const times = fs
    .readFileSync(starts, 'utf8')
    .trim()
    .split('\n')
    .map((l) => Number(l.split(' ')[1]));
  assert.equal(times.length, 2);
  assert.ok(Math.abs(times[1] - times[0]) < limit, `started ${times[1] - times[0]} ms apart`);
});
