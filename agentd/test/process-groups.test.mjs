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
  const ended = await own.rpc('run_local_command', run({ leave: true }));
  const detached = await own.rpc('start_process', { ...run({ leave: true }), detached: true });
  const groups = [running.pid, ended.response_payload.pid, detached.pid];
  try {
    const detachedChild = childOf(
      (await until(() => own.rpc('wait_process', { processId: detached.id }).then((r) => r.stdout && r))).stdout,
    );
    assert.equal(ended.status, 'completed', 'the program ended by itself');
    await until(async () => (await own.rpc('get_process', { processId: running.id })).stdout);
    assert.equal(groupMembers(running.pid).length, 2);
    assert.equal(groupMembers(ended.response_payload.pid).length, 1, 'its child still runs after the run ended');

    await own.stop();
    await groupGone(running.pid, 'running run');
    await groupGone(ended.response_payload.pid, 'run whose program ended by itself');
    assert.ok(alive(detachedChild), 'what a detached run left behind keeps running');
  } finally {
    groups.forEach(killGroup);
  }
});
