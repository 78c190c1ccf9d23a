import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, control, signedIn } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
  await control(svc.url, 'POST', '/clock', { offset_ms: Date.parse('2026-05-10T02:00:00Z') - Date.now() });
});
after(() => svc.close());

const ZONE = 'Asia/Shanghai';

function titles(section) {
  return section.map((t) => [t.title, t.steps.map((s) => [s.title, s.substeps.map((x) => x.title)])]);
}

test('a batch creates, moves and reorders in one go; temp ids resolve', async () => {
  const client = await signedIn(svc.url, 'tree@example.com');
  const base = (await client.get(`/tasks/day-sections?timezone=${encodeURIComponent(ZONE)}`)).json;
  const res = await client.post('/tasks/batch-tree-mutate', {
    base_snapshot_at: base.server_snapshot_at,
    timezone: ZONE,
    operations: [
      {
        type: 'create_task',
        client_temp_id: 'tmp-task-1',
        bucket: 'today',
        title: 'Report',
        is_completed: false,
        scheduled_time: '10:30',
      },
      {
        type: 'create_step',
        client_temp_id: 'tmp-step-1',
        task_ref: 'tmp-task-1',
        parent_step_ref: null,
        title: 'Outline',
        is_completed: false,
      },
      {
        type: 'create_step',
        client_temp_id: 'tmp-step-2',
        task_ref: null,
        parent_step_ref: 'tmp-step-1',
        title: 'Intro',
        is_completed: true,
      },
      {
        type: 'create_task',
        client_temp_id: 'tmp-task-2',
        bucket: 'tomorrow',
        title: 'Gym',
        is_completed: false,
        scheduled_time: null,
      },
      {
        type: 'create_task',
        client_temp_id: 'tmp-task-3',
        bucket: 'today',
        title: 'Mail',
        is_completed: false,
        scheduled_time: null,
      },
      {
        type: 'create_step',
        client_temp_id: 'tmp-step-3',
        task_ref: null,
        parent_step_ref: null,
        title: 'Inbox zero',
        is_completed: false,
      },
      { type: 'reorder_tasks', bucket: 'today', task_refs: ['tmp-task-3', 'tmp-task-1'] },
      { type: 'reorder_tasks', bucket: 'tomorrow', task_refs: ['tmp-task-2'] },
      { type: 'reorder_steps', task_ref: 'tmp-task-3', parent_step_ref: null, step_refs: ['tmp-step-3'] },
    ],
  });
  assert.equal(res.status, 200, res.text);
  assert.equal(res.json.status, 'applied');
  const snap = res.json.snapshot;
  assert.deepEqual(titles(snap.today), [
    ['Mail', [['Inbox zero', []]]],
    ['Report', [['Outline', ['Intro']]]],
  ]);
  assert.deepEqual(titles(snap.tomorrow), [['Gym', []]]);
  assert.equal(snap.today[1].scheduled_at, '2026-05-10T02:30:00.000Z');
  assert.notEqual(res.json.server_snapshot_at, base.server_snapshot_at);

  // Move "Report" to tomorrow keeping its time, turn the substep into a step, complete "Mail".
  const report = snap.today[1];
  const intro = report.steps[0].substeps[0];
  const next = await client.post('/tasks/batch-tree-mutate', {
    base_snapshot_at: res.json.server_snapshot_at,
    timezone: ZONE,
    operations: [
      { type: 'update_task', task_ref: snap.today[0].id, title: 'Mail', is_completed: true, scheduled_time: null },
      { type: 'update_step', step_ref: intro.id, title: 'Intro', is_completed: true },
      { type: 'move_step', step_ref: intro.id, task_ref: report.id, parent_step_ref: null },
      { type: 'reorder_tasks', bucket: 'today', task_refs: [snap.today[0].id] },
      { type: 'reorder_tasks', bucket: 'tomorrow', task_refs: [snap.tomorrow[0].id, report.id] },
      { type: 'reorder_steps', task_ref: report.id, parent_step_ref: null, step_refs: [intro.id, report.steps[0].id] },
    ],
  });
  assert.equal(next.json.status, 'applied');
  const s2 = next.json.snapshot;
  assert.deepEqual(titles(s2.tomorrow), [
    ['Gym', []],
    [
      'Report',
      [
        ['Intro', []],
        ['Outline', []],
      ],
    ],
  ]);
  assert.equal(s2.tomorrow[1].scheduled_at, '2026-05-11T02:30:00.000Z');
  assert.equal(s2.today[0].status, 'completed');
});

test('an edit on an old snapshot is a conflict; a bad operation changes nothing', async () => {
  const client = await signedIn(svc.url, 'tree-conflict@example.com');
  const base = (await client.get('/tasks/day-sections')).json;
  await client.post('/tasks', { title: 'Changed elsewhere' });
  const stale = await client.post('/tasks/batch-tree-mutate', {
    base_snapshot_at: base.server_snapshot_at,
    timezone: ZONE,
    operations: [
      {
        type: 'create_task',
        client_temp_id: 't1',
        bucket: 'today',
        title: 'Lost',
        is_completed: false,
        scheduled_time: null,
      },
    ],
  });
  assert.equal(stale.status, 200);
  assert.equal(stale.json.status, 'conflict');
  assert.deepEqual(
    stale.json.snapshot.today.map((t) => t.title),
    ['Changed elsewhere'],
  );

  const fresh = stale.json.server_snapshot_at;
  const bad = await client.post('/tasks/batch-tree-mutate', {
    base_snapshot_at: fresh,
    timezone: ZONE,
    operations: [
      {
        type: 'create_task',
        client_temp_id: 't1',
        bucket: 'today',
        title: 'Half',
        is_completed: false,
        scheduled_time: null,
      },
      { type: 'delete_task', task_ref: 'no-such-task' },
    ],
  });
  assert.equal(bad.status, 422);
  assert.deepEqual(bad.json.detail[0].loc, ['body', 'operations', 1]);
  const after = (await client.get('/tasks/day-sections')).json;
  assert.deepEqual(
    after.today.map((t) => t.title),
    ['Changed elsewhere'],
  );
  assert.equal(after.server_snapshot_at, fresh);
});

test('a step created under an existing task may bring its own substeps', async () => {
  const client = await signedIn(svc.url, 'tree-nested@example.com');
  const made = await client.post('/tasks', { title: 'Existing' });
  const base = (await client.get(`/tasks/day-sections?timezone=${encodeURIComponent(ZONE)}`)).json;
  const taskId = made.json.id;
  const res = await client.post('/tasks/batch-tree-mutate', {
    base_snapshot_at: base.server_snapshot_at,
    timezone: ZONE,
    operations: [
      {
        type: 'create_step',
        client_temp_id: 'tmp-step-1',
        task_ref: null,
        parent_step_ref: null,
        title: 'New step',
        is_completed: false,
      },
      {
        type: 'create_step',
        client_temp_id: 'tmp-step-2',
        task_ref: null,
        parent_step_ref: 'tmp-step-1',
        title: 'Its substep',
        is_completed: true,
      },
      { type: 'reorder_tasks', bucket: 'today', task_refs: [taskId] },
      { type: 'reorder_steps', task_ref: taskId, parent_step_ref: null, step_refs: ['tmp-step-1'] },
      { type: 'reorder_steps', task_ref: taskId, parent_step_ref: 'tmp-step-1', step_refs: ['tmp-step-2'] },
    ],
  });
  assert.equal(res.status, 200, res.text);
  assert.equal(res.json.status, 'applied');
  assert.deepEqual(titles(res.json.snapshot.today), [['Existing', [['New step', ['Its substep']]]]]);
  assert.equal(res.json.snapshot.today[0].steps[0].substeps[0].is_completed, true);
});
