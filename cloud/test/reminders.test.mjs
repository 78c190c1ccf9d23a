import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, signedIn } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

const inHours = (h) => new Date(Date.now() + h * 3600000).toISOString();

test('native reminders list open tasks scheduled within the horizon, earliest first, at most the limit', async () => {
  const client = await signedIn(svc.url, 'reminders@example.com');
  const make = async (title, scheduled_at, status) => {
    const res = await client.post('/tasks', { title, scheduled_at });
    assert.equal(res.status, 201, res.text);
    if (status) await client.patch(`/tasks/${res.json.id}`, { status });
    return res.json.id;
  };
  const late = await make('In two days', inHours(48));
  const soon = await make('Soon', inHours(1));
  await make('Too far', inHours(100));
  await make('Past', inHours(-2));
  const done = await make('Done already', inHours(3));
  assert.equal((await client.post(`/tasks/${done}/complete`, {})).status, 200);

  const all = await client.get('/notifications/native-reminders?limit=32&horizon_hours=72');
  assert.equal(all.status, 200);
  assert.deepEqual(
    all.json.reminders.map((r) => r.task_id),
    [soon, late],
  );
  const first = all.json.reminders[0];
  assert.equal(first.channel, 'task-reminder');
  assert.equal(first.title, 'Soon');
  assert.equal(typeof first.id, 'string');

  const one = await client.get('/notifications/native-reminders?limit=1&horizon_hours=72');
  assert.deepEqual(
    one.json.reminders.map((r) => r.task_id),
    [soon],
  );
  assert.equal((await client.get('/notifications/native-reminders?limit=0')).status, 422);
});

test('a reschedule preview shows each task at its proposed time, no longer overdue', async () => {
  const client = await signedIn(svc.url, 'arrange@example.com');
  const res = await client.post('/tasks', { title: 'Pay the bill', scheduled_at: inHours(-48) });
  assert.equal(res.status, 201, res.text);
  const overdue = await client.get('/tasks/overdue?timezone=UTC');
  assert.deepEqual(
    overdue.json.tasks.map((t) => t.id),
    [res.json.id],
  );
  const preview = await client.post('/tasks/reschedule?timezone=UTC', {
    task_ids: [res.json.id],
    dry_run: true,
    include_today_tasks: false,
  });
  assert.equal(preview.status, 200, preview.text);
  const [item] = preview.json.preview_tasks;
  assert.ok(Date.parse(item.scheduled_at) >= Date.now() - 60000);
  assert.notEqual(item.status, 'overdue');
  // Nothing changed yet.
  assert.equal((await client.get('/tasks/overdue?timezone=UTC')).json.tasks.length, 1);
});
