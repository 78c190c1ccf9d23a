import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startService, tempHome, rawRequest, rpcRequestText, replyBody, FIXTURES } from './helpers.mjs';
import { checkRecord, checkList } from './records.mjs';

let svc;
before(async () => {
  const home = tempHome({
    'skills/notes/SKILL.md': '# Notes\n',
    'skills/notes/references/a.md': 'text',
    'skills/runner/SKILL.md': '# Runner\n',
    'skills/runner/scripts/run.py': 'print("hi")\n',
    'skills/not-a-skill/README.md': 'no marker',
    'mcp.json': {
      mcpServers: {
        echo: { command: process.execPath, args: [path.join(FIXTURES, 'mcp-echo-server.mjs')] },
        remote: { url: 'https://user:secret@mcp.example.test/sse?apiKey=abc123&x=1', enabled: false },
      },
    },
  });
  svc = await startService({ home });
});
after(async () => {
  await svc?.stop();
});

test('runtime.json holds port, token and pid, owner-only', () => {
  const file = path.join(svc.home, 'runtime.json');
  const meta = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.deepEqual(Object.keys(meta).sort(), ['pid', 'port', 'token']);
  assert.equal(meta.pid, svc.child.pid);
  assert.ok(meta.port > 0);
  assert.match(meta.token, /^[0-9a-f]{64}$/);
  assert.equal(fs.statSync(file).mode & 0o777, 0o600);
  assert.equal(fs.statSync(svc.home).mode & 0o077, 0, 'agent home is not open to others');
});

test('the health probe gets a reply and the connection closes', async () => {
  const reply = await rawRequest(svc.port, 'GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n');
  assert.match(reply, /^HTTP\/1\.1 200/);
  assert.match(reply, /\r\nContent-Length: \d+\r\n/i);
  assert.doesNotMatch(reply, /chunked/i);
});

test('requests without the right token are refused', async () => {
  for (const token of ['', 'wrong', svc.token.slice(0, -1), `${svc.token}0`]) {
    const reply = await rawRequest(svc.port, rpcRequestText(token, 'get_status', {}));
    assert.match(reply, /^HTTP\/1\.1 401/);
    assert.deepEqual(replyBody(reply), { ok: false, error: 'agentd_unauthorized' });
  }
  const noHeader = `POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}`;
  assert.equal(replyBody(await rawRequest(svc.port, noHeader)).error, 'agentd_unauthorized');
});

test('requests from a browser origin or for another host are refused, even with the token', async () => {
  const cases = [
    ['Origin: https://evil.example\r\n', 'Host: 127.0.0.1', 'agentd_forbidden_origin'],
    ['Origin: null\r\n', 'Host: 127.0.0.1', 'agentd_forbidden_origin'],
    ['', 'Host: evil.example', 'agentd_forbidden_host'],
    ['', 'Host: localhost', 'agentd_forbidden_host'],
    ['', `Host: 127.0.0.1:${svc.port + 1}`, 'agentd_forbidden_host'],
  ];
  for (const [extra, host, error] of cases) {
    const text = rpcRequestText(svc.token, 'get_status', {}, extra).replace('Host: 127.0.0.1', host);
    const reply = await rawRequest(svc.port, text);
    assert.match(reply, /^HTTP\/1\.1 403/, `${extra}${host}`);
    assert.equal(replyBody(reply).error, error);
  }
  const withPort = rpcRequestText(svc.token, 'get_status', {}).replace(
    'Host: 127.0.0.1',
    `Host: 127.0.0.1:${svc.port}`,
  );
  assert.equal(replyBody(await rawRequest(svc.port, withPort)).ok, true);
});

test('malformed requests and unknown methods get error codes', async () => {
  const bad = `POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Norvanta-Token: ${svc.token}\r\nContent-Length: 5\r\n\r\n{nope`;
  assert.match(replyBody(await rawRequest(svc.port, bad)).error, /^agentd_invalid_request:/);
  assert.deepEqual(await svc.call('no_such_method'), { ok: false, error: 'agentd_unknown_method:no_such_method' });
});

test('get_status reports the running service with the device fingerprint keys', async () => {
  const status = await svc.rpc('get_status');
  checkRecord('LocalAgentStatus', status);
  assert.equal(status.daemon_running, true);
  assert.equal(status.daemon_port, svc.port);
  assert.equal(status.state_dir, svc.home);
  assert.equal(status.skill_count, 2);
  assert.equal(status.mcp_server_count, 2);
  assert.equal(status.capability_profile, 'white_collar');
  assert.ok(status.device.fingerprint.length > 0);
  assert.ok(status.device.fingerprintVersion.length > 0);
  assert.equal(status.device_configured, false);
  assert.equal(status.managed_python.installed, false);
});

test('list_skills reports the skill folders with their runtime', async () => {
  const skills = await svc.rpc('list_skills');
  checkList('LocalCapabilitySummary', skills);
  assert.deepEqual(
    skills.map((s) => s.name),
    ['notes', 'runner'],
  );
  assert.equal(skills[0].runtime.kind, 'knowledge');
  assert.equal(skills[1].runtime.kind, 'python');
  assert.equal(skills[1].runtime.script, 'scripts/run.py');
  assert.equal(skills[1].runtime.readiness, 'installed');
});

test('list_mcp_servers lists mcp.json with credentials masked', async () => {
  const servers = await svc.rpc('list_mcp_servers');
  checkList('LocalCapabilitySummary', servers);
  assert.deepEqual(
    servers.map((s) => [s.name, s.enabled]),
    [
      ['echo', true],
      ['remote', false],
    ],
  );
  assert.equal(servers[0].description, `stdio ${process.execPath}`);
  assert.equal(servers[1].description, 'HTTP https://***@mcp.example.test/sse?apiKey=***&x=***');
});

test('shutdown answers, then the service ends and removes runtime.json', async () => {
  const other = await startService();
  const result = await other.rpc('shutdown');
  assert.equal(result.ok, true);
  assert.equal(await other.exited, 0);
  assert.equal(fs.existsSync(path.join(other.home, 'runtime.json')), false);
  await assert.rejects(rawRequest(other.port, 'GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'));
});

test('a second service on the same agent home does not start', async () => {
  const second = await startService({ home: svc.home }).catch((err) => err);
  assert.ok(second instanceof Error);
  assert.match(second.message, /already serves this agent home/);
  assert.equal(JSON.parse(fs.readFileSync(path.join(svc.home, 'runtime.json'), 'utf8')).pid, svc.child.pid);
});
