// Ending a run ends every process of it: what its program started stays in the run's process group,
// and stopping the run, its time limits and the service's shutdown end that whole group, also
// when the program itself has already ended.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, until, alive, groupMembers, killGroup, scaled } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(async () => {
  await svc?.stop();
});

// The program prints the pid of a child that ignores SIGTERM and keeps the run's output open, then
// waits; SIGTERM ends the program itself. With `leave`, the program ends at once by itself.
function run({ leave = false } = {}) {
  const child = '(trap "" TERM; exec sleep 600) & echo $!';
  return { command: 'sh', args: ['-c', leave ? child : `${child}; exec sleep 600`] };
}

const childOf = (text) => Number(String(text).trim());

// Nothing of the group is left within 2 s (stretched on a busy machine).
async function groupGone(group, what) {
  await until(() => groupMembers(group).length === 0, { timeoutMs: scaled(2000) }).catch(() => {
    assert.fail(`${what}: processes of the run still run: ${groupMembers(group).join(' ')}`);
  });
}

test('a stop and every time limit end the whole group, and the run ends only once it is empty', async () => {
  const ways = [
    {
      what: 'stop_process',
      status: 'terminated',
      end: async () => {
        const p = await svc.rpc('start_process', run());
        const out = await until(async () => (await svc.rpc('get_process', { processId: p.id })).stdout);
        await svc.rpc('stop_process', { processId: p.id, signal: 'SIGTERM' });
        return { group: p.pid, child: childOf(out), result: await svc.rpc('wait_process', { processId: p.id }) };
      },
    },
    ...[
      ['start_process timeoutMs', { timeoutMs: 500 }],
      ['start_process noOutputTimeoutMs', { noOutputTimeoutMs: 500 }],
    ].map(([what, limit]) => ({
      what,
      status: 'timed_out',
      end: async () => {
        const p = await svc.rpc('start_process', { ...run(), ...limit });
        const result = await svc.rpc('wait_process', { processId: p.id });
        return { group: p.pid, child: childOf(result.stdout), result };
      },
    })),
    {
      what: 'run_local_command timeoutMs',
      status: 'timed_out',
      end: async () => {
        const result = await svc.rpc('run_local_command', { ...run(), timeoutMs: 500 });
        return { group: result.response_payload.pid, child: childOf(result.stdout), result };
      },
    },
  ];
  const groups = [];
  try {
    await Promise.all(
      ways.map(async ({ what, status, end }) => {
        const { group, child, result } = await end();
        groups.push(group);
        assert.equal(result.status, status, what);
        assert.ok(child > 0, `${what}: the child's pid was printed (${result.stdout})`);
        await groupGone(group, what);
        assert.ok(!alive(child), `${what}: the child that ignores SIGTERM is gone`);
      }),
    );
  } finally {
    groups.forEach(killGroup);
  }
});

test('shutdown ends the groups of running runs and of runs whose program ended by itself, not detached ones', async () => {
  const own = await startService();
  const running = await own.rpc('start_process', run());
  const ended = await own.rpc('start_process', run({ leave: true }));
  const detached = await own.rpc('start_process', { ...run({ leave: true }), detached: true });
  const groups = [running.pid, ended.pid, detached.pid];
  const exited = (p) =>
    until(async () => ((r) => r.exit_code === 0 && r)(await own.rpc('get_process', { processId: p.id })));
  try {
    const detachedChild = childOf((await exited(detached)).stdout);
    assert.equal((await exited(ended)).status, 'running', 'the program ended by itself; its child still runs');
    await until(async () => (await own.rpc('get_process', { processId: running.id })).stdout);
    assert.equal(groupMembers(running.pid).length, 2);
    assert.equal(groupMembers(ended.pid).length, 1, 'its child still runs after its program ended');

    await own.stop();
    await groupGone(running.pid, 'running run');
    await groupGone(ended.pid, 'run whose program ended by itself');
    assert.ok(alive(detachedChild), 'what a detached run left behind keeps running');
  } finally {
    groups.forEach(killGroup);
  }
});

// The program ends at once and leaves a member in its group that ignores SIGTERM (and keeps the
// run's output open) for `seconds`.
const leaveMember = (seconds) => ({
  command: 'sh',
  args: ['-c', `( ( trap "" TERM; exec sleep ${seconds} ) & ) ; echo x`],
});

// The run's record once its program has ended (its exit code is known).
const afterProgram = (id) =>
  until(async () => ((r) => r.exit_code !== null && r)(await svc.rpc('get_process', { processId: id })));

test('a run whose program ended reads running while a member of its group lives, and ends with it', async () => {
  const seconds = Math.ceil(scaled(3000) / 1000);
  const p = await svc.rpc('start_process', leaveMember(seconds));
  try {
    const record = await afterProgram(p.id);
    assert.equal(record.exit_code, 0);
    assert.equal(record.status, 'running', 'the member still runs');
    assert.equal(record.ended_at, null);
    assert.equal(groupMembers(p.pid).length, 1);
    const result = await svc.rpc('wait_process', { processId: p.id });
    assert.equal(result.status, 'completed');
    assert.equal(result.ok, true);
    assert.deepEqual(groupMembers(p.pid), [], 'completed only once the group is empty');
  } finally {
    killGroup(p.pid);
  }
});

test('a stop and every time limit reach the member a finished program left in its group', async () => {
  const ways = [
    ['stop_process', 'terminated', {}],
    ['start_process timeoutMs', 'timed_out', { timeoutMs: 1000 }],
    ['start_process noOutputTimeoutMs', 'timed_out', { noOutputTimeoutMs: 1000 }],
    ['run_local_command timeoutMs', 'timed_out', { timeoutMs: 1000 }],
  ];
  const groups = [];
  try {
    await Promise.all(
      ways.map(async ([what, status, limit]) => {
        let result;
        let group;
        if (what === 'run_local_command timeoutMs') {
          result = await svc.rpc('run_local_command', { ...leaveMember(600), ...limit });
          group = result.response_payload.pid;
          groups.push(group);
        } else {
          const p = await svc.rpc('start_process', { ...leaveMember(600), ...limit });
          group = p.pid;
          groups.push(group);
          await afterProgram(p.id);
          assert.equal(groupMembers(group).length, 1, `${what}: the member runs`);
          if (what === 'stop_process') await svc.rpc('stop_process', { processId: p.id });
          result = await svc.rpc('wait_process', { processId: p.id });
        }
        assert.equal(result.status, status, what);
        assert.equal(result.exit_code, 0, `${what}: the program's own exit code`);
        assert.deepEqual(groupMembers(group), [], `${what}: reported ended only once the group is empty`);
      }),
    );
  } finally {
    groups.forEach(killGroup);
  }
});
