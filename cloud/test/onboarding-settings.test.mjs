import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, Client, signedIn, PASSWORD } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

test('onboarding: the survey keeps the last answers sent; completion needs the saved survey', async () => {
  const client = await signedIn(svc.url, 'onboard@example.com');
  assert.deepEqual((await client.get('/onboarding/status')).json, { onboarding_completed: false });
  assert.equal((await client.get('/onboarding/survey')).json, null);
  const answers = {
    q_start_difficulty: 3,
    q_next_step_unclear: null,
    q_time_blindness: 1,
    q_easy_distraction: 0,
    q_forgetfulness: 2,
  };
  const first = (await client.post('/onboarding/survey', { answers: { q_start_difficulty: 1 } })).json;
  const second = (
    await client.post('/onboarding/survey', { answers, notification_enabled: true, completed_demo: true })
  ).json;
  assert.equal(first.id, second.id);
  const saved = (await client.get('/onboarding/survey')).json;
  assert.deepEqual([saved.answers, saved.notification_enabled, saved.completed_demo], [answers, true, true]);
  assert.equal((await client.post('/onboarding/survey', { answers: { q_forgetfulness: 4 } })).status, 422);

  assert.equal((await client.post('/onboarding/complete', { survey_id: 'other' })).status, 404);
  assert.deepEqual((await client.get('/onboarding/status')).json, { onboarding_completed: false });
  assert.equal((await client.post('/onboarding/complete', { survey_id: second.id })).status, 204);
  assert.deepEqual((await client.get('/onboarding/status')).json, { onboarding_completed: true });

  const demo = (await client.post('/onboarding/task-decompose', { title: 'Write the report' })).json.task;
  assert.ok(demo.steps.length >= 2 && demo.steps.some((s) => s.id === demo.mva_step_id));
  assert.equal((await new Client(svc.url).get('/onboarding/status')).status, 401);
});

test('settings: preferences change key by key, personalization resets its background, deletion ends the account', async () => {
  const client = await signedIn(svc.url, 'settle@example.com');
  const page = (await client.get('/settings')).json;
  assert.equal(typeof page.app_version, 'string');
  assert.equal(page.account.email, 'settle@example.com');
  const prefs = (await client.patch('/settings/preferences', { ui_locale: 'fr-FR', content_locale: 'fr-FR' })).json;
  assert.deepEqual(
    [prefs.ui_locale, prefs.content_locale, prefs.sound_milestone_enabled],
    ['fr-FR', 'fr-FR', page.settings.sound_milestone_enabled],
  );

  const setup = (await client.patch('/settings/personalization', { assistant_name: 'Sunny', user_background: 'mine' }))
    .json;
  assert.deepEqual([setup.assistant_name, setup.background_is_user_edited], ['Sunny', true]);
  const reset = (await client.patch('/settings/personalization', { reset_user_background_to_compiled: true })).json;
  assert.equal(reset.background_is_user_edited, false);

  const account = (await client.patch('/settings/account', { display_name: 'Settle', avatar_url: 'uploads/a.png' }))
    .json;
  assert.deepEqual([account.display_name, account.avatar_url], ['Settle', 'uploads/a.png']);

  const deleted = await client.request('DELETE', '/api/v1/settings/account');
  assert.equal(deleted.status, 200);
  assert.equal(typeof deleted.json.message, 'string');
  assert.equal((await client.get('/auth/me')).status, 401);
  const again = await new Client(svc.url).post('/auth/login', { identifier: 'settle@example.com', password: PASSWORD });
  assert.equal(again.status, 401);
});
