import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, signedIn } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

test('journey: create with a first stage, add a check-in, record it, review reports data', async () => {
  const client = await signedIn(svc.url, 'journeys@example.com');
  let review = (await client.get('/review/journeys/weekly?week_offset=0')).json;
  assert.equal(review.has_data, false);

  const journey = (
    await client.post('/journeys', { title: 'Run a half marathon', category: 'fitness', generate_initial_stage: true })
  ).json;
  const detail = (await client.get(`/journeys/${journey.id}`)).json;
  assert.ok(detail.stages.length >= 1);
  const stage = detail.stages[0];
  const task = (
    await client.post(`/journeys/stages/${stage.id}/tasks`, {
      title: 'Sunday weigh-in',
      task_type: 'checkin',
      must_do_today: false,
      scheduled_at: '2026-12-14T09:30:00+08:00',
    })
  ).json;
  assert.equal(task.task_type, 'checkin');

  const record = await client.post(`/tasks/${task.id}/records`, {
    result_status: 'partial',
    numeric_value: null,
    text_value: 'Half done',
  });
  assert.ok(record.status < 300);
  const records = (await client.get(`/tasks/${task.id}/records?limit=8`)).json;
  assert.equal(records.length, 1);
  assert.equal(records[0].numeric_value, null);

  review = (await client.get('/review/journeys/weekly?week_offset=0')).json;
  assert.equal(review.has_data, true);
  assert.equal(review.journeys[0].id, journey.id);
  assert.ok(review.journeys[0].trend_points.every((p) => typeof p.week_start === 'string'));

  const paused = await client.post(`/journeys/${journey.id}/status`, { status: 'paused' });
  assert.ok(paused.status < 300);
  assert.equal((await client.get(`/journeys/${journey.id}`)).json.status, 'paused');
});

test('companion session: start, store events, end with a summary, no active session after', async () => {
  const client = await signedIn(svc.url, 'companion-rest@example.com');
  assert.equal((await client.get('/companion/sessions/active')).json, null);
  const session = (
    await client.post('/companion/sessions', { mode: 'interactive', source_page: 'today', related_task_id: 'task-1' })
  ).json;
  assert.equal((await client.get('/companion/sessions/active')).json.id, session.id);
  await client.post(`/companion/sessions/${session.id}/events`, {
    event_type: 'status',
    source: 'system',
    content: '陪伴模式从 Today 任务 task-1 启动',
    payload_json: { task_id: 'task-1', mode: 'interactive', source_page: 'today' },
  });
  await client.post(`/companion/sessions/${session.id}/events`, {
    event_type: 'frame_observation',
    source: 'camera',
    content: 'sampled 640x360 jpeg',
    payload_json: { width: 640, height: 360 },
  });
  const ended = await client.post(`/companion/sessions/${session.id}/end`, {
    summary_content: '这次陪伴围绕当前任务进行。',
    summary_payload_json: { sampled_frame_count: 1, distraction_count: 0, feed_count: 0 },
  });
  assert.ok(ended.status < 300);
  assert.equal((await client.get('/companion/sessions/active')).json, null);
  const bundle = (await client.get(`/companion/sessions/${session.id}/linked-messages?include_all=true`)).json;
  assert.deepEqual(
    bundle.events.map((e) => e.event_type),
    ['status', 'frame_observation'],
  );
  assert.equal(bundle.summaries.find((s) => s.summary_type === 'final').content, '这次陪伴围绕当前任务进行。');
  assert.ok(bundle.session.ended_at);
  assert.equal(bundle.stats.total_frame_count, 1);
});
