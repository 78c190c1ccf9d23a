import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startService, until, alive, groupMembers, killGroup } from './helpers.mjs';
import { checkRecord, checkList } from './records.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(async () => {
  await svc?.stop();
});

const node = process.execPath;

test('a process runs to its end: poll the output to the end, read the log, wait', async () => {
  const script = 'for (let i = 0; i < 5; i++) console.log("line " + i + " é"); console.error("oops");';
  const started = await svc.rpc('start_process', {
    args: ['-e', script],
    command: node,
    cwd: null,
    detached: false,
    env: { EXTRA: 'x' },
    noOutputTimeoutMs: null,
    shell: null,
    timeoutMs: null,
  });
  checkRecord('LocalManagedProcess', started);
  assert.equal(started.run_kind, 'command');
  assert.ok(['running', 'completed'].includes(started.status));
  assert.ok(started.pid > 0);

  let cursor = 0;
  let content = '';
  let slice;
  await until(async () => {
    slice = await svc.rpc('poll_process_output', { cursor, maxBytes: 16, processId: started.id });
    checkRecord('LocalProcessOutputSlice', slice);
    assert.equal(slice.offset, cursor);
    assert.equal(slice.next_offset, cursor + slice.bytes_read);
    content += slice.content;
    cursor = slice.next_offset;
    return slice.status !== 'running' && !slice.has_more;
  });
  assert.equal(slice.status, 'completed');
  assert.equal(slice.exit_code, 0);
  assert.equal(cursor, slice.total_bytes);
  assert.equal(content.split('\n').filter((l) => l.startsWith('line')).length, 5);
  assert.ok(content.includes('line 4 é'), 'multi-byte characters are never split across slices');

  const result = await svc.rpc('wait_process', { processId: started.id, timeoutMs: null });
  checkRecord('LocalCommandExecutionResult', result);
  assert.equal(result.ok, true);
  assert.equal(result.stderr, 'oops\n');
  assert.equal(result.combined_bytes, result.stdout_bytes + result.stderr_bytes);
  assert.equal(fs.readFileSync(result.combined_path, 'utf8'), result.combined_output);
  assert.equal(fs.statSync(result.stdout_path).mode & 0o777, 0o600);

  const stderrLog = await svc.rpc('read_process_log', {
    maxBytes: null,
    offset: null,
    processId: started.id,
    stream: 'stderr',
  });
  assert.equal(stderrLog.content, 'oops\n');
  const tail = await svc.rpc('read_process_log', {
    maxBytes: 5,
    offset: result.stdout_bytes - 5,
    processId: started.id,
    stream: 'stdout',
  });
  assert.equal(tail.content, '4 é\n');
  assert.equal(tail.has_more, false);

  // Windows smaller than one character still move forward and lose no character.
  let tiny = '';
  for (let offset = 0; offset < result.stdout_bytes;) {
    const window = await svc.rpc('read_process_log', { maxBytes: 1, offset, processId: started.id, stream: 'stdout' });
    assert.ok(window.next_offset > offset, 'every window moves forward');
    tiny += window.content;
    offset = window.next_offset;
  }
  assert.equal(tiny, result.stdout);

  const listed = await svc.rpc('list_processes');
  checkList('LocalManagedProcess', listed);
  assert.ok(listed.some((p) => p.id === started.id && p.status === 'completed'));
});

test('stop_process answers at once with the terminating record; wait sees the end', async () => {
  const started = await svc.rpc('start_process', {
    command: node,
    args: ['-e', 'process.on("SIGTERM", () => {}); console.log("ready"); setInterval(() => {}, 1000)'],
  });
  await until(async () => (await svc.rpc('get_process', { processId: started.id })).stdout === 'ready\n');
  const t0 = Date.now();
  const stopping = await svc.rpc('stop_process', { processId: started.id, signal: 'SIGTERM' });
  assert.ok(Date.now() - t0 < 1000, 'stop does not wait for the end');
  checkRecord('LocalManagedProcess', stopping);
  assert.equal(stopping.status, 'terminating');
  const result = await svc.rpc('wait_process', { processId: started.id, timeoutMs: null });
  assert.equal(result.status, 'terminated');
  assert.equal(result.signal, 'SIGKILL', 'a process that ignores SIGTERM is killed after the grace period');
  assert.equal(result.ok, false);
});

test('signals outside the allow-list and unknown ids are refused', async () => {
  const started = await svc.rpc('start_process', { command: 'sleep', args: ['5'] });
  for (const signal of ['SIGSEGV', 'SIGSTOP', '9', 'rm -rf']) {
    assert.match((await svc.call('stop_process', { processId: started.id, signal })).error, /^invalid_signal:/);
  }
  assert.equal((await svc.rpc('stop_process', { processId: started.id, signal: 'kill' })).status, 'terminating');
  assert.equal((await svc.call('get_process', { processId: 'proc_nope' })).error, 'process_not_found:proc_nope');
  assert.equal(
    (await svc.call('wait_process', { processId: 'proc_nope', timeoutMs: null })).error,
    'process_not_found:proc_nope',
  );
});

test('wait with its own limit returns while the process still runs', async () => {
  const started = await svc.rpc('start_process', { command: 'sleep', args: ['5'] });
  const result = await svc.rpc('wait_process', { processId: started.id, timeoutMs: 100 });
  checkRecord('LocalCommandExecutionResult', result);
  assert.equal(result.status, 'running');
  assert.equal(result.ok, false);
  await svc.rpc('stop_process', { processId: started.id, signal: 'SIGKILL' });
});

test('run_local_command: success, failure, time limit, no-output limit, shell', async () => {
  const cases = [
    [
      { command: node, args: ['-e', 'console.log("hi")'] },
      { ok: true, status: 'completed', exit_code: 0, stdout: 'hi\n' },
    ],
    [
      { command: node, args: ['-e', 'process.exit(3)'] },
      { ok: false, status: 'failed', exit_code: 3 },
    ],
    [
      { command: 'sleep', args: ['10'], timeoutMs: 300 },
      { ok: false, status: 'timed_out', timed_out: true, signal: 'SIGTERM' },
    ],
    // Output every 100 ms keeps the run alive; the silence afterwards ends it.
    [
      {
        command: node,
        args: [
          '-e',
          'let n = 0; const t = setInterval(() => { console.log("a"); if (++n === 10) clearInterval(t); }, 100); setTimeout(() => {}, 20000)',
        ],
        noOutputTimeoutMs: 2000,
      },
      { ok: false, status: 'timed_out', timed_out: true, stdout: 'a\n'.repeat(10) },
    ],
    [
      { command: 'printf "%s|%s" "$1" "$2"', shell: '/bin/sh', args: ['a b', '$(id)'] },
      { ok: true, stdout: 'a b|$(id)' },
    ],
    [{ command: '/no/such/program' }, { ok: false, status: 'failed' }],
  ];
  for (const [params, expected] of cases) {
    const result = await svc.rpc('run_local_command', {
      args: [],
      cwd: null,
      env: {},
      noOutputTimeoutMs: null,
      shell: null,
      timeoutMs: null,
      ...params,
    });
    checkRecord('LocalCommandExecutionResult', result);
    for (const [k, v] of Object.entries(expected)) assert.equal(result[k], v, `${params.command}: ${k}`);
  }
});

test('without a shell, the command text is a program name, never a script', async () => {
  const result = await svc.rpc('run_local_command', { command: 'echo hi; touch /tmp/should-not-exist', args: [] });
  assert.equal(result.status, 'failed');
  assert.match(result.error_message, /^spawn_failed:/);
});

test('bad parameters get clear errors', async () => {
  assert.match((await svc.call('run_local_command', { command: '' })).error, /^invalid_params:/);
  assert.match((await svc.call('run_local_command', { command: 'ls', args: ['a', 1] })).error, /^invalid_params:/);
  assert.match((await svc.call('run_local_command', { command: 'ls', env: ['A=1'] })).error, /^invalid_params:/);
  assert.match((await svc.call('run_local_command', { command: 'ls', cwd: '/no/such/folder' })).error, /^invalid_cwd:/);
  assert.match((await svc.call('run_local_command', { command: 'ls', timeoutMs: -1 })).error, /^invalid_params:/);
});

test('runs are recorded in the history', async () => {
  await svc.rpc('run_local_command', { command: node, args: ['-e', 'console.log("recorded")'] });
  const history = await svc.rpc('list_run_history', { limit: 50 });
  checkList('LocalRunHistoryItem', history);
  const item = history.find((h) => h.run_type === 'command' && h.stdout === 'recorded\n');
  assert.ok(item);
  assert.equal(item.status, 'completed');
  assert.ok(item.completed_at);
  assert.equal((await svc.rpc('list_run_history', { limit: 1 })).length, 1);
});

test('programs the service starts do not learn where its home and token are', async () => {
  const script = 'console.log(JSON.stringify(Object.keys(process.env).filter((k) => k.startsWith("NORVANTA_"))))';
  const plain = await svc.rpc('run_local_command', { command: node, args: ['-e', script] });
  assert.equal(plain.stdout, '[]\n');
  // What the caller sets for the run on purpose still arrives.
  const given = await svc.rpc('run_local_command', { command: node, args: ['-e', script], env: { NORVANTA_X: '1' } });
  assert.equal(given.stdout, '["NORVANTA_X"]\n');
  assert.ok(plain.stdout !== undefined && process.env.PATH, 'the rest of the environment is kept');
  const path = await svc.rpc('run_local_command', { command: node, args: ['-e', 'console.log(process.env.PATH)'] });
  assert.equal(path.stdout, `${process.env.PATH}\n`);
});

test('processes of a service that is killed end with it; detached ones keep running', async () => {
  const own = await startService();
  const forever = ['-e', 'setInterval(() => {}, 1000)'];
  const attached = await own.rpc('start_process', { command: node, args: forever });
  const detached = await own.rpc('start_process', { command: node, args: forever, detached: true });
  // A shell's own child is in its group and ends with it.
  const shell = await own.rpc('start_process', { command: 'sh', args: ['-c', 'sleep 120'] });
  // So does what a program that has already ended left behind in its group.
  const leftBehind = await own.rpc('start_process', {
    command: 'sh',
    args: ['-c', 'sleep 120 >/dev/null 2>&1 & echo $!'],
  });
  const ended = await until(async () =>
    ((r) => r.exit_code === 0 && r)(await own.rpc('get_process', { processId: leftBehind.id })),
  );
  assert.equal(ended.status, 'running', 'its program has ended, what it left in its group runs');
  const orphan = Number(ended.stdout.trim());
  try {
    await until(() => groupMembers(shell.pid).length === 2);
    assert.ok(alive(attached.pid) && alive(detached.pid));
    own.child.kill('SIGKILL');
    await own.exited;
    await until(() => !alive(attached.pid) && groupMembers(shell.pid).length === 0 && !alive(orphan));
    assert.ok(alive(detached.pid), 'a detached process outlives the service');
  } finally {
    for (const pid of [attached.pid, detached.pid, shell.pid, leftBehind.pid]) killGroup(pid);
  }
});

test('working folders are read as file paths are: "~", "~/…" and relative ones in the home folder', async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'norvanta-user-home-'));
  fs.mkdirSync(path.join(home, 'x'));
  const own = await startService({ env: { HOME: home } });
  try {
    for (const [cwd, where] of [
      ['~', home],
      ['~/', home],
      ['~/x', path.join(home, 'x')],
      ['x', path.join(home, 'x')],
      [null, home],
    ]) {
      const result = await own.rpc('run_local_command', { command: 'pwd', cwd });
      assert.equal(result.stdout, `${where}\n`, `cwd ${cwd}`);
    }
    // "~" names the home folder, never a folder of that name.
    fs.mkdirSync(path.join(home, '~', 'y'), { recursive: true });
    assert.equal((await own.call('run_local_command', { command: 'pwd', cwd: '~/y' })).error, 'invalid_cwd:~/y');
  } finally {
    await own.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
});
