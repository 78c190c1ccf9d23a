import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startService, tempHome, until, FIXTURES } from './helpers.mjs';
import { checkRecord, checkList } from './records.mjs';

let svc;
let work;

function pythonAvailable() {
  try {
    execFileSync('python3', ['--version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}
before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'norvanta-agentd-work-'));
  const home = tempHome({
    'skills/notes/SKILL.md': '# Notes\n',
    'skills/hello/SKILL.md': '# Hello\n',
    'skills/hello/scripts/hello.py': 'import sys\nprint("hello", *sys.argv[1:])\n',
    'skills/cmd/SKILL.md': '# Cmd\n',
    'mcp.json': {
      mcpServers: {
        echo: { command: process.execPath, args: [path.join(FIXTURES, 'mcp-echo-server.mjs')] },
        broken: { command: '/no/such/mcp-server' },
        off: { command: process.execPath, enabled: false },
        remote: { url: 'http://127.0.0.1:9/mcp?key=secret' },
      },
    },
    'config.json': {
      daemon: { port: 0 },
      skills: {
        entries: {
          cmd: { runner: { command: process.execPath, args: ['-e', 'console.log(process.argv.slice(1).join(","))'] } },
        },
      },
    },
  });
  svc = await startService({ home });
});
after(async () => {
  await svc?.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

test('write a file, then read it back', async () => {
  const file = path.join(work, 'sub', 'note.txt');
  const written = await svc.rpc('write_file', { content: 'héllo\nworld', overwrite: true, path: file });
  assert.equal(written.bytes_written, Buffer.byteLength('héllo\nworld'));
  const read = await svc.rpc('read_file', { encoding: 'utf8', maxBytes: null, path: file });
  assert.equal(read.content, 'héllo\nworld');
  assert.equal(read.truncated, false);
  const part = await svc.rpc('read_file', { encoding: 'base64', maxBytes: 3, path: file });
  assert.equal(Buffer.from(part.content, 'base64').toString('latin1'), 'h\xc3\xa9');
  assert.equal(part.truncated, true);
  // A text limit never splits a character nor puts a replacement character in its place.
  for (const [maxBytes, content] of [
    [2, 'h'],
    [3, 'hé'],
    [1, 'h'],
  ]) {
    const text = await svc.rpc('read_file', { encoding: 'utf8', maxBytes, path: file });
    assert.equal(text.content, content, `maxBytes ${maxBytes}`);
    assert.equal(text.bytes_read, Buffer.byteLength(content));
    assert.equal(text.truncated, true);
  }
  const euroFile = path.join(work, 'euro.txt');
  fs.writeFileSync(euroFile, '€uro');
  const first = await svc.rpc('read_file', { encoding: 'utf8', maxBytes: 2, path: euroFile });
  assert.equal(first.content, '€');
  assert.equal(first.bytes_read, 3);
  assert.match((await svc.call('write_file', { content: 'x', overwrite: false, path: file })).error, /^file_exists:/);
  assert.equal(fs.readFileSync(file, 'utf8'), 'héllo\nworld');
  assert.match((await svc.call('read_file', { path: path.join(work, 'missing') })).error, /^file_not_found:/);
  assert.match((await svc.call('read_file', { path: work })).error, /^not_a_file:/);
  assert.match((await svc.call('read_file', { path: file, encoding: 'utf32' })).error, /^invalid_encoding:/);
  const history = await svc.rpc('list_run_history', { limit: 20 });
  assert.ok(history.some((h) => h.run_type === 'write_file'));
  assert.ok(!JSON.stringify(history).includes('world'), 'file contents stay out of the history');
  assert.ok(!svc.stderr().includes('world'), 'file contents stay out of the log');
});

test('a watch sees a change; events are polled and cleared; unwatch ends it', async () => {
  const dir = fs.mkdtempSync(path.join(work, 'watched-'));
  const watch = await svc.rpc('watch_path', { path: dir, recursive: false });
  checkRecord('LocalFileWatch', watch);
  assert.equal(watch.path, dir);
  checkList('LocalFileWatch', await svc.rpc('list_watches'));
  fs.writeFileSync(path.join(dir, 'new.txt'), 'x');
  const events = await until(async () => {
    const got = await svc.rpc('poll_watch_events', { clear: false, watchId: watch.id });
    return got.some((e) => e.filename === 'new.txt') && got;
  });
  checkList('LocalFileWatchEvent', events);
  assert.equal(events[0].watch_id, watch.id);
  assert.equal(events.find((e) => e.filename === 'new.txt').path, path.join(dir, 'new.txt'));
  assert.ok((await svc.rpc('poll_watch_events', { clear: true, watchId: null })).length >= 1);
  assert.deepEqual(await svc.rpc('poll_watch_events', { clear: true, watchId: watch.id }), []);
  assert.equal((await svc.rpc('unwatch_path', { watchId: watch.id })).ok, true);
  assert.match((await svc.call('unwatch_path', { watchId: watch.id })).error, /^watch_not_found:/);
  assert.match(
    (await svc.call('watch_path', { path: path.join(work, 'nope'), recursive: false })).error,
    /^watch_path_not_found:/,
  );
});

test('an approval is listed, then denied; it leaves the list and its run is canceled', async () => {
  const approval = await svc.rpc('test_enqueue_approval', {
    kind: 'command',
    summary: 'list the folder',
    payload: { command: 'ls', args: [] },
  });
  const listed = await svc.rpc('list_approvals');
  checkList('LocalApproval', listed);
  assert.deepEqual(
    listed.map((a) => a.id),
    [approval.id],
  );
  assert.equal((await svc.rpc('get_status')).approval_count, 1);
  const history = await svc.rpc('list_run_history', { limit: 20 });
  assert.equal(history.find((h) => h.id === approval.run_id).status, 'approval_required');

  const denied = await svc.rpc('resolve_approval', { approvalId: approval.id, decision: 'deny' });
  assert.equal(denied.status, 'canceled');
  assert.deepEqual(await svc.rpc('list_approvals'), []);
  assert.equal((await svc.rpc('get_status')).approval_count, 0);
  const run = (await svc.rpc('list_run_history', { limit: 20 })).find((h) => h.id === approval.run_id);
  assert.equal(run.status, 'canceled');
  assert.match(
    (await svc.call('resolve_approval', { approvalId: approval.id, decision: 'deny' })).error,
    /^approval_not_found:/,
  );
});

test('an approved request runs', async () => {
  const approval = await svc.rpc('test_enqueue_approval', {
    kind: 'command',
    summary: 'say yes',
    payload: { command: process.execPath, args: ['-e', 'console.log("yes")'] },
  });
  assert.match(
    (await svc.call('resolve_approval', { approvalId: approval.id, decision: 'maybe' })).error,
    /^invalid_decision:/,
  );
  assert.equal((await svc.rpc('resolve_approval', { approvalId: approval.id, decision: 'approve' })).status, 'running');
  const run = await until(async () => {
    const h = (await svc.rpc('list_run_history', { limit: 50 })).find((i) => i.id === approval.run_id);
    return h.status === 'completed' && h;
  });
  assert.equal(run.stdout, 'yes\n');
  const entries = (await svc.rpc('list_run_history', { limit: 50 })).filter(
    (i) =>
      i.summary === 'say yes' ||
      i.run_id === approval.run_id ||
      (i.request_payload &&
        i.request_payload.command === process.execPath &&
        JSON.stringify(i.request_payload.args) === JSON.stringify(['-e', 'console.log("yes")'])),
  );
  assert.equal(entries.length, 1, 'an approved command appears once in the history');
});

test('approvals of every kind run in the form the service takes, and are recorded as direct runs are', async () => {
  const file = path.join(work, 'approved.txt');
  const proc = await svc.rpc('start_process', { command: 'sleep', args: ['30'] });
  const cases = [
    [
      'write_file',
      { path: file, content: 'top secret text', overwrite: true },
      { path: file, overwrite: true, bytes: 15 },
    ],
    ['read_file', { path: file, encoding: 'utf8', maxBytes: 4 }, { path: file, encoding: 'utf8', maxBytes: 4 }],
    [
      'invoke_mcp_tool',
      { serverName: 'echo', toolName: 'echo', arguments: { text: 'hi' } },
      { serverName: 'echo', toolName: 'echo', arguments: { text: 'hi' } },
    ],
    ['invoke_skill', { name: 'cmd', args: ['a b'] }, { name: 'cmd', args: ['a b'] }],
    ['stop_process', { processId: proc.id, signal: 'SIGKILL' }, { processId: proc.id, signal: 'SIGKILL' }],
  ];
  for (const [kind, payload, record] of cases) {
    const approval = await svc.rpc('test_enqueue_approval', { kind, summary: kind, payload });
    assert.deepEqual(approval.payload, payload, kind);
    await svc.rpc('resolve_approval', { approvalId: approval.id, decision: 'approve' });
    const run = await until(async () => {
      const h = (await svc.rpc('list_run_history', { limit: 100 })).find((i) => i.id === approval.run_id);
      return h.status !== 'running' && h;
    });
    assert.equal(run.status, 'completed', `${kind}: ${run.error_message}`);
    assert.deepEqual(run.request_payload, record, kind);
  }
  // A run started here is recorded in the same shape as the approved one.
  await svc.rpc('run_mcp_tool', { serverName: 'echo', toolName: 'echo', arguments: { text: 'hi' } });
  await svc.rpc('write_file', { path: file, content: 'top secret text' });
  const history = await svc.rpc('list_run_history', { limit: 100 });
  assert.deepEqual(history.find((h) => h.run_type === 'invoke_mcp_tool').request_payload, cases[2][2]);
  // File contents are never kept: not in the history file, not in what is listed.
  assert.equal(fs.readFileSync(path.join(svc.home, 'run-history.json'), 'utf8').includes('top secret'), false);
  assert.equal(JSON.stringify(history).includes('top secret'), false);
});

test('the MCP catalog reads its servers, caches them, and reports the failed ones', async () => {
  const live = await svc.rpc('get_mcp_catalog', { refresh: false });
  checkRecord('LocalMcpCatalog', live);
  const byName = Object.fromEntries(live.servers.map((s) => [s.name, s]));
  assert.deepEqual(
    live.servers.map((s) => s.name),
    ['broken', 'echo', 'off', 'remote'],
  );
  const echo = byName.echo;
  assert.equal(echo.discovery_state, 'ready');
  assert.equal(echo.cached, false);
  assert.equal(echo.tool_count, 2);
  assert.deepEqual(echo.server_info, { name: 'echo-fixture', title: 'Echo Fixture', version: '1.2.3' });
  assert.deepEqual(echo.tools[0].input_schema.required, ['text']);
  assert.deepEqual(echo.tools[0].annotations, { readOnlyHint: true });
  assert.equal(echo.tools[1].annotations, null);
  assert.equal(byName.broken.discovery_state, 'error');
  assert.equal(byName.broken.error.code, 'mcp_server_start_failed');
  assert.equal(byName.off.discovery_state, 'disabled');
  assert.equal(byName.remote.error.code, 'mcp_server_start_failed');
  assert.equal(byName.remote.url, 'http://127.0.0.1:9/mcp?key=***');

  const again = await svc.rpc('get_mcp_catalog', { refresh: false });
  const cached = again.servers.find((s) => s.name === 'echo');
  assert.equal(cached.cached, true);
  assert.equal(cached.discovery_state, 'cached');
  assert.equal(cached.tool_count, 2);
  assert.equal(
    (await svc.rpc('get_mcp_catalog', { refresh: true })).servers.find((s) => s.name === 'echo').cached,
    false,
  );
});

test('a stdio MCP tool call returns the tool result', async () => {
  const result = await svc.rpc('run_mcp_tool', {
    arguments: { text: 'ping' },
    serverName: 'echo',
    timeoutMs: null,
    toolName: 'echo',
  });
  assert.deepEqual(result, { content: [{ type: 'text', text: 'ping' }], isError: false });
  assert.match(
    (await svc.call('run_mcp_tool', { arguments: {}, serverName: 'echo', toolName: 'nope' })).error,
    /^mcp_request_failed:unknown tool nope/,
  );
  assert.match(
    (await svc.call('run_mcp_tool', { serverName: 'ghost', toolName: 'echo' })).error,
    /^mcp_server_not_found:/,
  );
  assert.match(
    (await svc.call('run_mcp_tool', { serverName: 'off', toolName: 'echo' })).error,
    /^mcp_server_disabled:/,
  );
  assert.match(
    (await svc.call('run_mcp_tool', { serverName: 'echo', toolName: 'echo', arguments: [1] })).error,
    /^mcp_invalid_arguments:/,
  );
});

test('skills run through their script or their command', async () => {
  const cmd = await svc.rpc('run_skill', { args: ['x', 'y'], name: 'cmd', noOutputTimeoutMs: null, timeoutMs: null });
  checkRecord('LocalCommandExecutionResult', cmd);
  assert.equal(cmd.stdout, 'x,y\n');
  const proc = await svc.rpc('start_skill_process', {
    args: [],
    name: 'cmd',
    noOutputTimeoutMs: null,
    timeoutMs: null,
  });
  checkRecord('LocalManagedProcess', proc);
  assert.equal(proc.run_kind, 'skill');
  assert.equal(proc.skill_name, 'cmd');
  assert.match((await svc.call('run_skill', { name: 'notes', args: [] })).error, /^skill_not_runnable:/);
  for (const name of ['../notes', 'a/b', '..', 'ghost']) {
    assert.match((await svc.call('run_skill', { name, args: [] })).error, /^(invalid_skill_name|skill_not_found):/);
  }
});

test(
  'a Python skill gets its own environment and runs in it',
  { skip: !pythonAvailable() && 'python3 is not installed' },
  async () => {
    let skills = await svc.rpc('list_skills');
    assert.equal(skills.find((s) => s.name === 'hello').runtime.readiness, 'installed');
    const setup = await svc.rpc('setup_python_skill_env', { name: 'hello' });
    assert.equal(setup.ok, true);
    assert.equal(setup.venv_path, path.join(svc.home, 'venvs', 'hello'));
    skills = await svc.rpc('list_skills');
    const runtime = skills.find((s) => s.name === 'hello').runtime;
    assert.equal(runtime.environment, 'venv');
    assert.equal(runtime.venvPath, setup.venv_path);
    const result = await svc.rpc('run_skill', {
      args: ['world'],
      name: 'hello',
      noOutputTimeoutMs: null,
      timeoutMs: 60000,
    });
    assert.equal(result.stdout, 'hello world\n');
    assert.match((await svc.call('setup_python_skill_env', { name: '../hello' })).error, /^invalid_skill_name:/);
  },
);

test('uninstalling refuses names outside the skills folder and removes an installed skill', async () => {
  const outside = path.join(svc.home, 'keep');
  fs.mkdirSync(outside);
  for (const name of ['..', '../keep', 'notes/..', '', 'ghost']) {
    assert.match(
      (await svc.call('uninstall_skill', { name })).error,
      /^(invalid_params|invalid_skill_name|skill_not_found)/,
    );
  }
  assert.ok(fs.existsSync(outside));
  assert.deepEqual(await svc.rpc('uninstall_skill', { name: 'notes' }), { ok: true, name: 'notes', removed: true });
  assert.ok(!(await svc.rpc('list_skills')).some((s) => s.name === 'notes'));
});

test('device credentials are stored owner-only, never reported back, and cleared', async () => {
  const set = await svc.rpc('set_device_credentials', {
    autoConnect: true,
    clientVersion: null,
    deviceFamily: null,
    deviceId: 'dev-1',
    deviceToken: 'secret-device-token',
    name: 'My Desk',
    platform: null,
    serverUrl: 'http://127.0.0.1:9',
  });
  assert.equal(set.device.configured, true);
  assert.ok(!JSON.stringify(set).includes('secret-device-token'));
  const configFile = path.join(svc.home, 'config.json');
  assert.equal(fs.statSync(configFile).mode & 0o777, 0o600);
  const config = JSON.parse(fs.readFileSync(configFile, 'utf8'));
  assert.equal(config.device.deviceToken, 'secret-device-token');
  assert.equal(config.daemon.port, 0, 'other sections are kept');
  const status = await svc.rpc('get_status');
  checkRecord('LocalAgentStatus', status);
  assert.equal(status.device_configured, true);
  assert.equal(status.device.name, 'My Desk');
  assert.ok(!JSON.stringify(status).includes('secret-device-token'));
  assert.ok(!svc.stderr().includes('secret-device-token'));
  assert.match(
    (await svc.call('set_device_credentials', { serverUrl: 'file:///etc', deviceId: 'a', deviceToken: 'b' })).error,
    /^invalid_params:/,
  );

  // A paired device reports its capabilities; an unreachable server is an error, not a success.
  assert.match((await svc.call('sync_capabilities')).error, /^cloud_unreachable:/);
  const cleared = await svc.rpc('clear_device_credentials');
  assert.equal(cleared.device.configured, false);
  assert.equal(JSON.parse(fs.readFileSync(configFile, 'utf8')).device.deviceToken, undefined);
  const sync = await svc.rpc('sync_capabilities');
  assert.equal(sync.synced, false);
  assert.equal(sync.reason, 'device_not_configured');
  assert.match(
    (await svc.call('pair_device', { accessToken: 't', name: 'n', serverUrl: 'http://127.0.0.1:9' })).error,
    /^cloud_unreachable:/,
  );
});

test('capability preferences are kept in config.json and shown in the status', async () => {
  const result = await svc.rpc('update_capability_preferences', {
    enabledPacks: [' advanced_automation ', 'advanced_automation'],
    profile: 'custom',
  });
  assert.equal(result.capability_profile, 'custom');
  assert.deepEqual(result.enabled_capability_packs, ['advanced_automation']);
  const status = await svc.rpc('get_status');
  assert.equal(status.capability_profile, 'custom');
  assert.deepEqual(status.recommended_skills, [
    'Agent Browser',
    'API Gateway',
    'mcporter',
    'Skill Vetter',
    'Find Skills',
  ]);
  assert.match(
    (await svc.call('update_capability_preferences', { enabledPacks: ['a', 1], profile: null })).error,
    /^invalid_params:/,
  );
});

test('outside parties that are not configured answer clear errors', async () => {
  const cases = [
    ['install_skill', { installDeps: false, sourcePath: 'clawhub:weather' }, /^skill_hub_not_configured$/],
    ['install_skill', { installDeps: false, sourcePath: 'clawhub:../x' }, /^invalid_skill_slug:/],
    ['search_clawhub_skills', { limit: 5, query: 'pdf', refresh: false }, /^skill_hub_not_configured$/],
    ['search_smithery_mcp_servers', { limit: 5, query: 'git' }, /^mcp_registry_not_configured$/],
    ['get_smithery_mcp_server_details', { connectionUrl: null, qualifiedName: 'x/y' }, /^mcp_registry_not_configured$/],
    ['ensure_managed_python', {}, /^managed_python_source_not_configured$/],
  ];
  for (const [method, params, error] of cases) {
    const reply = await svc.call(method, params);
    assert.equal(reply.ok, false, method);
    assert.match(reply.error, error, method);
  }
});
