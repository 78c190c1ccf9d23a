// A run is every process its program starts, however it is started: a relay whose members replace
// one another, a double fork, a process in a session of its own, each also ignoring SIGTERM. The
// run reads "completed" only once the last of them has ended, and a stop, a time limit, the
// service's shutdown and the service's death end all of them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startService, tempHome, until, aliveOf, scaled } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(async () => {
  await svc?.stop();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ignoring = (ignoreTerm) => (ignoreTerm ? "trap '' TERM; " : '');

// Every member prints the pid of the one that replaces it; the last prints "last". At most `hops`
// members, so a run that escapes a failing test still ends by itself.
const relay = (period, hops, ignoreTerm = false) =>
  `${ignoring(ignoreTerm)}n=0; r() { sleep ${period}; n=$((n+1)); ` +
  `if [ $n -lt ${hops} ]; then r & echo $!; else echo last; fi; }; r & echo $!; echo started`;
// The program's child starts the member and ends; the member is handed to whoever reaps orphans.
const doubleFork = (seconds, ignoreTerm = false) =>
  `( ( ${ignoring(ignoreTerm)}sleep ${seconds}; echo last ) & echo $! ); echo started`;
// The member leaves the run's process group and session.
const sessionLeaver = (seconds, ignoreTerm = false) =>
  `setsid sh -c "${ignoring(ignoreTerm)}echo \\$\\$; sleep ${seconds}; echo last" & echo started`;

const shell = (script, extra = {}) => ({ command: script, shell: 'sh', ...extra });
const pidsOf = (text) =>
  String(text)
    .split('\n')
    .filter((l) => /^\d+$/.test(l.trim()))
    .map(Number);

// Groups that run until they are ended (at most about a minute).
const ENDLESS = [
  ['relay every 1 s', relay(1, 60)],
  ['relay every 0.05 s', relay(0.05, 1200)],
  ['relay every 0.05 s ignoring SIGTERM', relay(0.05, 1200, true)],
  ['double fork ignoring SIGTERM', doubleFork(60, true)],
  ['own session ignoring SIGTERM', sessionLeaver(60, true)],
];

// The record once the group runs: "started" and at least one member's pid are out.
const running = (service, id) =>
  until(async () =>
    ((r) => r.stdout.includes('started') && pidsOf(r.stdout).length > 0 && r)(
      await service.rpc('get_process', { processId: id }),
    ),
  );

test('a run reads "completed" only once the last process it started has ended', async () => {
  // Members that outlive the program by longer than its output is waited for.
  const seconds = Math.max(4, Math.ceil(scaled(3000) / 1000));
  const groups = [
    ['relay every 0.05 s', relay(0.05, 40)],
    ['relay every 0.5 s', relay(0.5, 2 * seconds)],
    ['double fork', doubleFork(seconds)],
    ['own session', sessionLeaver(seconds)],
  ];
  await Promise.all(
    groups.map(async ([what, script]) => {
      const result = await svc.rpc('run_local_command', shell(script));
      assert.equal(result.status, 'completed', what);
      assert.equal(result.ok, true, what);
      assert.match(result.stdout, /^last$/m, `${what}: the last member's output is part of the run`);
      assert.deepEqual(aliveOf(pidsOf(result.stdout)), [], `${what}: every member had ended`);
    }),
  );
});

test('a stop and a time limit end every process of the run, also ones that ignore SIGTERM', async () => {
  const ends = [
    [
      'stop_process',
      'terminated',
      async (script) => {
        const p = await svc.rpc('start_process', shell(script));
        await running(svc, p.id);
        await svc.rpc('stop_process', { processId: p.id });
        return svc.rpc('wait_process', { processId: p.id });
      },
    ],
    [
      'start_process timeoutMs',
      'timed_out',
      async (script) => {
        const p = await svc.rpc('start_process', shell(script, { timeoutMs: scaled(1500) }));
        return svc.rpc('wait_process', { processId: p.id });
      },
    ],
    [
      'run_local_command timeoutMs',
      'timed_out',
      (script) => svc.rpc('run_local_command', shell(script, { timeoutMs: scaled(1500) })),
    ],
  ];
  await Promise.all(
    ends.flatMap(([how, status, end]) =>
      ENDLESS.map(async ([what, script]) => {
        const result = await end(script);
        assert.equal(result.status, status, `${what}, ${how}`);
        const pids = pidsOf(result.stdout);
        assert.ok(pids.length > 0, `${what}, ${how}: members reported (${result.stdout})`);
        assert.deepEqual(aliveOf(pids), [], `${what}, ${how}: ended only once every member has`);
        assert.doesNotMatch(result.stdout, /^last$/m, `${what}, ${how}`);
      }),
    ),
  );
});

// The pids a run's members printed, read from its log (the service may be gone).
const loggedPids = (service, id) => {
  try {
    return pidsOf(fs.readFileSync(path.join(service.home, 'logs', 'processes', id, 'stdout.log'), 'utf8'));
  } catch {
    return [];
  }
};

for (const [how, end] of [
  ['the service shuts down', (own) => own.stop()],
  [
    'the service is killed',
    async (own) => {
      own.child.kill('SIGKILL');
      await own.exited;
    },
  ],
]) {
  test(`when ${how}, every process of its runs ends, also ones that ignore SIGTERM`, async () => {
    const own = await startService();
    const runs = [];
    try {
      for (const [what, script] of ENDLESS) runs.push([what, await own.rpc('start_process', shell(script))]);
      await Promise.all(runs.map(([, p]) => running(own, p.id)));
      await end(own);
      for (const [what, p] of runs) {
        await until(() => aliveOf(loggedPids(own, p.id)).length === 0, { timeoutMs: scaled(8000) }).catch(() =>
          assert.fail(`${what}: still alive: ${aliveOf(loggedPids(own, p.id)).join(' ')}`),
        );
      }
      // Nothing of them carries on: no member is born any more.
      const seen = runs.map(([, p]) => loggedPids(own, p.id).length);
      await sleep(scaled(1500));
      assert.deepEqual(
        runs.map(([, p]) => loggedPids(own, p.id).length),
        seen,
      );
    } finally {
      await own.stop();
    }
  });
}

test('a Python set-up is ended with every process it started when the service shuts down', async () => {
  const home = tempHome({ 'skills/hello/SKILL.md': '---\nname: hello\n---\n' });
  const log = path.join(home, 'setup.log');
  const python = path.join(home, 'python');
  // Its members relay and ignore SIGTERM; the program itself waits.
  fs.writeFileSync(python, `#!/bin/sh\nexec >>'${log}'\n${relay(0.05, 1200, true)}\nsleep 60\n`, { mode: 0o755 });
  fs.mkdirSync(path.join(home, 'runtimes', 'python'), { recursive: true });
  fs.writeFileSync(path.join(home, 'runtimes', 'python', 'runtime.json'), JSON.stringify({ executable: python }));
  const own = await startService({ home });
  const pids = () => (fs.existsSync(log) ? pidsOf(fs.readFileSync(log, 'utf8')) : []);
  try {
    const setup = own.call('setup_python_skill_env', { name: 'hello' }).catch(() => null);
    await until(() => pids().length > 1);
    await own.stop();
    await setup;
    await until(() => aliveOf(pids()).length === 0, { timeoutMs: scaled(8000) }).catch(() =>
      assert.fail(`still alive: ${aliveOf(pids()).join(' ')}`),
    );
  } finally {
    await own.stop();
  }
});

// The launcher itself: every process of the tree is reported as it is reaped, and the launcher ends
// only after the last, with the program's own status.
function launch(script, flags = []) {
  const child = spawn(process.env.NORVANTA_AGENTD_LAUNCHER, [...flags, '--', 'sh', '-c', script], {
    stdio: ['ignore', 'pipe', 'ignore', 'pipe'],
  });
  let control = '';
  let stdout = '';
  child.stdio[3].on('error', () => {});
  child.stdio[3].on('data', (c) => (control += c));
  child.stdout.on('data', (c) => (stdout += c));
  // 'close', not 'exit': the launcher's last lines may still be in the pipes when it has exited
  // (every member is gone by then, so nothing else holds them open).
  const exited = new Promise((r) => child.on('close', (code, signal) => r({ code, signal })));
  return {
    child,
    exited,
    lines: () => control.split('\n').filter(Boolean),
    reaped: () =>
      control
        .split('\n')
        .filter((l) => l.startsWith('reaped '))
        .map((l) => Number(l.split(' ')[1])),
    stdout: () => stdout,
    request: (line) => child.stdio[3].write(`${line}\n`),
  };
}

test('the launcher reaps every process of the tree and ends after the last, as the program ended', async () => {
  // Orphans all: every member outlives its parent by seconds (a relay's member by 0.05 s only, so
  // on a busy machine its parent may still be there to reap it).
  const seconds = Math.max(2, Math.ceil(scaled(1000) / 1000));
  const cases = [
    [`${relay(0.05, 20)}; exit 3`, { code: 3, signal: null }, false],
    [`${doubleFork(seconds)}; ${sessionLeaver(seconds)}; exit 0`, { code: 0, signal: null }, true],
    [`${relay(0.05, 10)}; kill -s USR1 $$`, { code: null, signal: 'SIGUSR1' }, false],
  ];
  await Promise.all(
    cases.map(async ([script, status, orphans]) => {
      const run = launch(script);
      assert.deepEqual(await run.exited, status, script);
      const program = Number(run.lines()[0].split(' ')[1]);
      assert.equal(run.lines()[0], `started ${program}`);
      const reaped = run.reaped();
      assert.ok(reaped.includes(program), 'the program is reaped');
      if (orphans) for (const pid of pidsOf(run.stdout())) assert.ok(reaped.includes(pid), `${pid} reported reaped`);
      assert.deepEqual(aliveOf([...reaped, ...pidsOf(run.stdout())]), []);
      assert.match(run.stdout(), /^last$/m);
    }),
  );
});

test('the launcher ends the whole tree on request and when its service goes, SIGKILL after the grace', async () => {
  const grace = scaled(300);
  const ends = [
    ['end then kill', (run) => (run.request('end 15'), sleep(grace).then(() => run.request('kill')))],
    ['kill', (run) => run.request('kill')],
    ['service gone', (run) => run.child.stdio[3].destroy()],
  ];
  await Promise.all(
    ends.flatMap(([how, end]) =>
      ENDLESS.map(async ([what, script]) => {
        const run = launch(script, ['--grace-ms', String(grace)]);
        await until(() => run.stdout().includes('started') && pidsOf(run.stdout()).length > 0);
        await end(run);
        await run.exited;
        // (A member killed before its parent may be reaped by that parent, not by the launcher.)
        assert.deepEqual(aliveOf([...run.reaped(), ...pidsOf(run.stdout())]), [], `${what}, ${how}`);
      }),
    ),
  );
});

test('a program that cannot be run is reported, and the launcher exits 127', async () => {
  const child = spawn(process.env.NORVANTA_AGENTD_LAUNCHER, ['--', '/nonexistent/program'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  let control = '';
  child.stdio[3].on('data', (c) => (control += c));
  const code = await new Promise((r) => child.on('close', r));
  assert.equal(code, 127);
  assert.equal(control, 'failed 2\n');
});
