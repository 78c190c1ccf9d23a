import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, Client, control, signedIn } from './helpers.mjs';
import { localDate, zonedInstant, addDays, isDateText } from '../src/store/timezone.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

test('time zone helpers', () => {
  const instant = Date.parse('2026-03-01T16:30:00Z');
  assert.equal(localDate(instant, 'Asia/Shanghai'), '2026-03-02');
  assert.equal(localDate(instant, 'America/New_York'), '2026-03-01');
  assert.equal(
    new Date(zonedInstant('2026-03-02', '09:00', 'Asia/Shanghai')).toISOString(),
    '2026-03-02T01:00:00.000Z',
  );
  // New York in summer time, and the hour skipped when clocks jump forward.
  assert.equal(
    new Date(zonedInstant('2026-07-01', '09:00', 'America/New_York')).toISOString(),
    '2026-07-01T13:00:00.000Z',
  );
  assert.equal(
    new Date(zonedInstant('2026-03-08', '02:30', 'America/New_York')).toISOString(),
    '2026-03-08T07:30:00.000Z',
  );
  assert.equal(addDays('2026-12-31', 1), '2027-01-01');
  assert.deepEqual(['2026-02-29', '2028-02-29', '2026-1-01'].map(isDateText), [false, true, false]);
});

test('preferences: read, patch only the given keys, refuse bad values', async () => {
  const client = await signedIn(svc.url, 'prefs@example.com');
  const page = await client.get('/settings');
  assert.equal(page.status, 200);
  assert.equal(page.json.account.email, 'prefs@example.com');
  assert.equal(page.json.settings.focus_duration_minutes, 25);

  const patched = await client.patch('/settings/preferences', { focus_duration_minutes: 45, ui_locale: 'fr-FR' });
  assert.equal(patched.status, 200);
  assert.equal(patched.json.focus_duration_minutes, 45);
  assert.equal(patched.json.ui_locale, 'fr-FR');
  assert.equal(patched.json.content_locale, 'en-US');

  for (const body of [
    { focus_duration_minutes: 44 },
    { notification_enabled: 'yes' },
    { reminder_style: 'loud' },
    { nope: 1 },
  ]) {
    const res = await client.patch('/settings/preferences', body);
    assert.equal(res.status, 422, JSON.stringify(body));
    assert.ok(Array.isArray(res.json.detail));
  }
  assert.equal((await client.get('/settings/preferences')).json.focus_duration_minutes, 45);
});

test('today, tomorrow and overdue follow the time zone', async () => {
  await control(svc.url, 'POST', '/clock', { offset_ms: Date.parse('2026-05-10T02:00:00Z') - Date.now() });
  try {
    const client = await signedIn(svc.url, 'days@example.com');
    const made = await client.post('/tasks', { title: 'Write report', density: 1 });
    assert.equal(made.status, 201);
    const ids = {};
    for (const [key, at] of [
      ['evening', '2026-05-10T11:00:00Z'], // 19:00 in Shanghai, 07:00 in New York
      ['tomorrow', '2026-05-11T03:00:00Z'],
      ['overdue', '2026-05-08T03:00:00Z'],
    ]) {
      ids[key] = (await client.post('/tasks', { title: key, scheduled_at: at })).json.id;
    }
    const sh = await client.get('/tasks/today?timezone=Asia%2FShanghai');
    assert.equal(sh.json.date, '2026-05-10');
    assert.deepEqual(
      sh.json.tasks.map((t) => t.title),
      ['evening', 'Write report'],
    );
    assert.equal(sh.json.tasks[0].time_label, '19:00');
    assert.equal(sh.json.current_mva.title, 'evening');
    const tomorrow = await client.get('/tasks/tomorrow?timezone=Asia%2FShanghai');
    assert.deepEqual([tomorrow.json.date, tomorrow.json.tasks.map((t) => t.title)], ['2026-05-11', ['tomorrow']]);
    const overdue = await client.get('/tasks/overdue');
    assert.deepEqual(
      overdue.json.tasks.map((t) => t.id),
      [ids.overdue],
    );
    assert.equal(overdue.json.count, 1);

    // In New York it is still 9 May: the 07:00 task and the "tomorrow" task (23:00 on the 10th) move.
    const ny = await client.get('/tasks/today?timezone=America%2FNew_York');
    assert.equal(ny.json.date, '2026-05-09');
    assert.deepEqual(
      ny.json.tasks.map((t) => t.title),
      ['Write report'],
    );

    const bad = await client.get('/tasks/today?timezone=Mars%2FBase');
    assert.equal(bad.status, 422);

    await client.post(`/tasks/${ids.evening}/complete`);
    const after = await client.get('/tasks/today?timezone=Asia%2FShanghai');
    const done = after.json.tasks.find((t) => t.id === ids.evening);
    assert.equal(done.is_completed, true);
    assert.equal(after.json.current_mva.title, 'Write report');
  } finally {
    await control(svc.url, 'POST', '/clock', { offset_ms: 0 });
  }
});

test('tasks are private to their owner and ids are checked', async () => {
  const a = await signedIn(svc.url, 'owner-a@example.com');
  const b = await signedIn(svc.url, 'owner-b@example.com');
  const task = (await a.post('/tasks', { title: 'Mine' })).json;
  assert.equal((await b.get(`/tasks/${task.id}`)).status, 404);
  assert.equal((await b.patch(`/tasks/${task.id}`, { title: 'x' })).status, 404);
  assert.equal((await b.delete(`/tasks/${task.id}`)).status, 404);
  assert.equal((await a.get('/tasks/..')).status, 404);
  assert.equal((await a.post('/tasks', { title: '   ' })).status, 422);

  const step = await a.post(`/tasks/${task.id}/steps`, { title: 'First', min_density: 0 });
  assert.equal(step.status, 201);
  assert.equal(
    (await a.patch(`/tasks/${task.id}/steps/${step.json.id}`, { is_completed: true })).json.is_completed,
    true,
  );
  const item = (await a.get('/tasks/today')).json.tasks.find((t) => t.id === task.id);
  assert.deepEqual([item.total_steps, item.completed_steps, item.progress_percentage], [1, 1, 100]);
  assert.equal((await a.delete(`/tasks/${task.id}`)).status, 204);
  assert.equal((await a.get(`/tasks/${task.id}`)).status, 404);
});

test('day items carry the display status the timeline draws', async () => {
  await control(svc.url, 'POST', '/clock', { offset_ms: Date.parse('2026-05-10T06:00:00Z') - Date.now() });
  try {
    const client = await signedIn(svc.url, 'display-status@example.com');
    const steps = [{ title: 'First' }, { title: 'Second' }];
    const make = async (body) => (await client.post('/tasks', body)).json.id;
    const ids = {
      bare: await make({ title: 'No steps yet' }),
      draft: await make({ title: 'Draft', status: 'draft', steps }),
      late: await make({ title: 'Started earlier', scheduled_at: '2026-05-10T01:00:00Z', steps }), // 09:00 Shanghai
      later: await make({ title: 'Tonight', scheduled_at: '2026-05-10T12:00:00Z', steps }),
      doing: await make({ title: 'Doing', status: 'in_progress', steps }),
      open: await make({ title: 'Unscheduled', steps }),
      done: await make({ title: 'Done', steps }),
    };
    await client.post(`/tasks/${ids.done}/complete`);
    const today = (await client.get('/tasks/today?timezone=Asia%2FShanghai')).json.tasks;
    const byId = Object.fromEntries(today.map((t) => [t.id, t]));
    assert.deepEqual(
      Object.fromEntries(
        Object.entries(ids).map(([k, id]) => [k, [byId[id].status, byId[id].is_draft, byId[id].is_completed]]),
      ),
      {
        bare: ['not_decomposed', true, false],
        draft: ['not_decomposed', true, false],
        late: ['overdue', false, false],
        later: ['scheduled', false, false],
        doing: ['in_progress', false, false],
        open: ['scheduled', false, false],
        done: ['completed', false, true],
      },
    );
    assert.equal(byId[ids.bare].progress_percentage, null);
    assert.equal(byId[ids.late].progress_percentage, 0);
    // The stored task keeps its own status.
    assert.equal((await client.get(`/tasks/${ids.late}`)).json.status, 'active');
  } finally {
    await control(svc.url, 'POST', '/clock', { offset_ms: 0 });
  }
});
