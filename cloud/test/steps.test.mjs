import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, signedIn } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

test('a step keeps an edited title and note; a substep is addressed by its own id', async () => {
  const client = await signedIn(svc.url, 'steps@example.com');
  const made = await client.post('/tasks/decompose', { title: 'Plan the trip', density: 2 });
  assert.equal(made.status, 200);
  const task = made.json.task;
  const step = task.steps[0];

  const edited = await client.patch(`/tasks/${task.id}/steps/${step.id}`, {
    title: '  Book the train ',
    description: '  window seat ',
  });
  assert.equal(edited.status, 200);
  assert.equal(edited.json.title, 'Book the train');
  assert.equal(edited.json.description, 'window seat');
  const cleared = await client.patch(`/tasks/${task.id}/steps/${step.id}`, { description: '   ' });
  assert.equal(cleared.json.description, null);
  for (const body of [{ title: ' ' }, { description: 5 }]) {
    assert.equal((await client.patch(`/tasks/${task.id}/steps/${step.id}`, body)).status, 422, JSON.stringify(body));
  }

  // Break the step down through the stuck menu, then tick one substep by its id.
  const session = await client.post('/focus/sessions', { task_id: task.id, step_id: step.id });
  await client.post('/focus/stuck', { focus_session_id: session.json.session.id, action: 'break_down' });
  const withSubs = (await client.get(`/tasks/${task.id}`)).json.steps.find((s) => s.id === step.id);
  const sub = withSubs.substeps[1];
  const ticked = await client.patch(`/tasks/${task.id}/steps/${sub.id}`, { is_completed: true });
  assert.equal(ticked.status, 200);
  const after = (await client.get(`/tasks/${task.id}`)).json.steps.find((s) => s.id === step.id);
  assert.deepEqual(
    after.substeps.map((x) => x.is_completed),
    [false, true, false],
  );
  assert.equal(after.is_completed, false);
  assert.equal((await client.patch(`/tasks/${task.id}/steps/nope`, { is_completed: true })).status, 404);
});
