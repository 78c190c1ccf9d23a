import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, Client, control, signedIn } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

test('focus: start on the first open step, pause keeps the time, finishing the last step completes the task', async () => {
  const client = await signedIn(svc.url, 'focus@example.com');
  const task = (
    await client.post('/tasks', {
      title: 'Essay',
      steps: [{ title: 'Outline', estimated_minutes: 5 }, { title: 'Draft' }],
    })
  ).json;
  assert.equal((await client.get('/focus/sessions/active')).json, null);
  await client.post('/focus/sessions', { task_id: task.id });
  const active = (await client.get('/focus/sessions/active')).json;
  assert.deepEqual(
    [active.session.step_id, active.current_step_title, active.next_step_title],
    [task.steps[0].id, 'Outline', 'Draft'],
  );
  assert.equal(active.session.planned_duration_minutes, 25);

  await client.post(`/focus/sessions/${active.session.id}/pause`);
  await control(svc.url, 'POST', '/clock', { advance_ms: 10 * 60 * 1000 });
  const paused = (await client.get('/focus/sessions/active')).json;
  assert.equal(paused.session.status, 'paused');
  assert.ok(paused.remaining_seconds > 24 * 60, 'time does not run while paused');
  await client.post(`/focus/sessions/${active.session.id}/resume`);

  const first = (
    await client.post('/focus/steps/complete', { focus_session_id: active.session.id, step_id: task.steps[0].id })
  ).json;
  assert.deepEqual([first.task_completed, first.next_step_title], [false, 'Draft']);
  const next = (await client.post('/focus/sessions', { task_id: task.id, step_id: first.next_step_id })).json;
  const last = (
    await client.post('/focus/steps/complete', { focus_session_id: next.session.id, step_id: first.next_step_id })
  ).json;
  assert.equal(last.task_completed, true);
  assert.equal((await client.get(`/tasks/${task.id}`)).json.status, 'completed');
  await control(svc.url, 'POST', '/clock', { offset_ms: 0 });
});

test('journeys: an initial stage with a task, check-in records, summary figures', async () => {
  const client = await signedIn(svc.url, 'journey@example.com');
  const created = (
    await client.post('/journeys', {
      title: 'Run 10k',
      target_outcome: 'Finish a 10k',
      category: 'fitness',
      generate_initial_stage: true,
    })
  ).json;
  assert.equal(created.stages.length, 1);
  assert.equal(created.stages[0].status, 'active');
  assert.equal(created.stages[0].tasks.length, 1);
  const checkin = (
    await client.post(`/journeys/stages/${created.stages[0].id}/tasks`, {
      title: 'Weekly run',
      task_type: 'checkin',
      must_do_today: false,
    })
  ).json;
  assert.equal(checkin.journey_id, created.id);
  assert.equal(
    (
      await client.post(`/tasks/${checkin.id}/records`, {
        result_status: 'completed',
        numeric_value: 5,
        text_value: 'easy',
      })
    ).status,
    201,
  );
  assert.equal((await client.post(`/tasks/${checkin.id}/records`, { result_status: 'done' })).status, 422);
  const records = (await client.get(`/tasks/${checkin.id}/records?limit=8`)).json;
  assert.equal(records[0].numeric_value, 5);
  const list = (await client.get('/journeys')).json;
  assert.equal(list.journeys[0].current_stage.title, 'Getting started');
  assert.equal(list.stats.active_count, 1);
  const detail = (await client.get(`/journeys/${created.id}`)).json;
  assert.equal(detail.stages[0].tasks.find((t) => t.id === checkin.id).latest_record_summary, 'completed · 5 · easy');
  const review = (await client.get('/review/journeys/weekly?week_offset=0')).json;
  assert.equal(review.journeys[0].trend_points.length, 4);
});

test('inbox, review, energy and crisis answer their shapes; crisis needs no sign-in', async () => {
  const client = await signedIn(svc.url, 'misc@example.com');
  const item = (await client.post('/inbox', { content: 'Call the dentist', source: 'text' })).json;
  assert.equal(item.category, 'pending');
  await client.patch(`/inbox/${item.id}`, { category: 'reminder' });
  const listed = (await client.get('/inbox?category=reminder')).json;
  assert.deepEqual([listed.items.length, listed.unprocessed_count], [1, 1]);

  const weekly = (await client.get('/review/weekly?week_offset=0')).json;
  assert.equal(weekly.focus_trend.daily_data.length, 7);
  assert.equal(weekly.focus_trend.daily_data[0].day_of_week, 'Mon');
  assert.ok(Array.isArray(weekly.achievements));
  assert.equal(typeof weekly.trait_radar.quick_start, 'number');

  assert.deepEqual((await client.put('/energy/mode', { mode: 'low' })).json, { mode: 'low' });
  assert.equal((await client.get('/energy/status?timezone=Europe%2FParis')).json.energy_level, 'low');

  const anon = new Client(svc.url);
  const crisis = await anon.get('/crisis');
  assert.equal(crisis.status, 200);
  assert.equal(crisis.json.hotlines[0].contact, '400-161-9995');
  assert.equal((await anon.post('/crisis/log?resource_clicked=hotline')).status, 204);
  assert.equal((await anon.post('/crisis/log?resource_clicked=other')).status, 422);
});
