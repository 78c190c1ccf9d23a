import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, Client, control, signedIn, PASSWORD } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

test('writes without a valid CSRF token are refused with csrf_failed', async () => {
  const fresh = new Client(svc.url);
  await fresh.get('/auth/csrf');
  const issued = fresh.jar.get('zolmet_csrf');
  const cases = [
    { name: 'no header', headers: {}, cookie: issued },
    { name: 'header differs from cookie', headers: { 'x-csrf-token': 'abc.def' }, cookie: issued },
    { name: 'forged token in both', headers: { 'x-csrf-token': 'abc.def' }, cookie: 'abc.def' },
    { name: 'header without cookie', headers: { 'x-csrf-token': issued }, cookie: null },
  ];
  for (const c of cases) {
    const client = new Client(svc.url);
    if (c.cookie) client.jar.set('zolmet_csrf', c.cookie);
    const res = await client.request('POST', '/api/v1/auth/login', {
      body: { identifier: 'x@example.com', password: 'whatever1' },
      headers: c.headers,
      csrf: false,
    });
    assert.equal(res.status, 403, c.name);
    assert.deepEqual(res.json, { detail: 'csrf_failed' }, c.name);
  }
  // With the token from /auth/csrf the same write gets through (and fails on its own merits).
  const res = await fresh.post('/auth/login', { identifier: 'x@example.com', password: 'whatever1' });
  assert.equal(res.status, 401);
  assert.deepEqual(res.json, { detail: 'invalid_credentials' });
});

test('/auth/csrf answers a token equal to the cookie it sets', async () => {
  const client = new Client(svc.url);
  const res = await client.get('/auth/csrf');
  assert.equal(res.status, 200);
  assert.equal(typeof res.json.csrf_token, 'string');
  assert.equal(res.json.csrf_token, client.jar.get('zolmet_csrf'));
  const again = await client.get('/auth/csrf');
  assert.equal(again.json.csrf_token, res.json.csrf_token, 'a valid cookie is kept');
});

test('signed-out requests get 401; register signs in; logout answers 204 and ends the session', async () => {
  const client = new Client(svc.url);
  for (const path of ['/auth/me', '/tasks/today', '/settings/preferences']) {
    const res = await client.get(path);
    assert.equal(res.status, 401, path);
    assert.equal(res.json.detail, 'not_authenticated');
  }
  const reg = await client.post('/auth/register', { email: 'Bo@Example.com', password: PASSWORD, display_name: 'Bo' });
  assert.equal(reg.status, 201);
  assert.equal(reg.json.email_verification_sent, false);
  assert.equal(reg.json.email_verification_required, false);
  assert.equal(reg.json.user.display_name, 'Bo');
  assert.equal(reg.json.user.password_hash, undefined);

  const cookies = reg.headers.getSetCookie().join('\n');
  assert.match(cookies, /zolmet_session=[^;]+; Path=\/; Max-Age=\d+; HttpOnly; SameSite=None; Secure/);

  const me = await client.get('/auth/me');
  assert.equal(me.status, 200);
  assert.equal(me.json.id, reg.json.user.id);

  const dup = await new Client(svc.url).post('/auth/register', { email: 'bo@example.com', password: PASSWORD });
  assert.deepEqual([dup.status, dup.json.detail], [409, 'email_already_exists']);

  const out = await client.post('/auth/logout');
  assert.equal(out.status, 204);
  assert.equal(out.text, '');
  assert.equal((await client.get('/auth/me')).status, 401);

  const login = await client.post('/auth/login', { identifier: 'bo@example.com', password: PASSWORD });
  assert.equal(login.status, 200);
  assert.equal(login.json.user.id, reg.json.user.id);
  assert.equal((await client.get('/auth/me')).status, 200);
});

test('registration checks the password rule and the e-mail', async () => {
  const cases = [
    ['short1', 400, 'password_too_short'],
    ['12345678', 400, 'password_missing_letter'],
    ['abcdefgh', 400, 'password_missing_digit'],
    ['ééééééé1', 400, 'password_missing_letter'],
  ];
  for (const [password, status, detail] of cases) {
    const res = await new Client(svc.url).post('/auth/register', {
      email: `p${status}${detail}@example.com`,
      password,
    });
    assert.deepEqual([res.status, res.json.detail], [status, detail], password);
  }
  const bad = await new Client(svc.url).post('/auth/register', { email: 'not-an-email', password: PASSWORD });
  assert.equal(bad.status, 422);
  assert.ok(Array.isArray(bad.json.detail));
  assert.deepEqual(bad.json.detail[0].loc, ['body', 'email']);
});

test('five wrong passwords lock the account', async () => {
  await signedIn(svc.url, 'lock@example.com');
  const client = new Client(svc.url);
  const statuses = [];
  for (let i = 0; i < 5; i += 1) {
    const res = await client.post('/auth/login', { identifier: 'lock@example.com', password: 'wrong-pass1' });
    statuses.push(res.json.detail);
  }
  assert.deepEqual(statuses, [...Array(4).fill('invalid_credentials'), 'account_locked']);
  const right = await client.post('/auth/login', { identifier: 'lock@example.com', password: PASSWORD });
  assert.deepEqual([right.status, right.json.detail], [403, 'account_locked']);
  await control(svc.url, 'POST', '/clock', { advance_ms: 16 * 60 * 1000 });
  const later = await client.post('/auth/login', { identifier: 'lock@example.com', password: PASSWORD });
  assert.equal(later.status, 200);
  await control(svc.url, 'POST', '/clock', { offset_ms: 0 });
});

test('password reset: mailed token, one use, old sessions end', async () => {
  const owner = await signedIn(svc.url, 'reset@example.com');
  const anon = new Client(svc.url);
  assert.equal((await anon.post('/auth/forgot-password', { email: 'reset@example.com' })).status, 204);
  assert.equal((await anon.post('/auth/forgot-password', { email: 'nobody@example.com' })).status, 204);
  const { json } = await control(svc.url, 'GET', '/outbox');
  const mail = json.messages.filter((m) => m.to === 'reset@example.com' && m.kind === 'reset_password').at(-1);
  assert.ok(mail.link.startsWith('/reset-password?token='));

  const check = await anon.post('/auth/validate-reset-token', { token: mail.token });
  assert.deepEqual(check.json, { ok: true, email: 'reset@example.com' });
  const weak = await anon.post('/auth/reset-password', { token: mail.token, new_password: 'abcdefgh' });
  assert.deepEqual([weak.status, weak.json.detail], [400, 'password_missing_digit']);
  const ok = await anon.post('/auth/reset-password', { token: mail.token, new_password: 'newpass99' });
  assert.deepEqual(ok.json, { ok: true });
  const reused = await anon.post('/auth/reset-password', { token: mail.token, new_password: 'newpass98' });
  assert.deepEqual([reused.status, reused.json.detail], [400, 'token_already_used']);
  const unknown = await anon.post('/auth/validate-reset-token', { token: 'nope' });
  assert.deepEqual([unknown.status, unknown.json.detail], [400, 'invalid_token']);

  assert.equal((await owner.get('/auth/me')).status, 401, 'the old session ended');
  assert.equal(
    (await anon.post('/auth/login', { identifier: 'reset@example.com', password: 'newpass99' })).status,
    200,
  );
});

test('required e-mail verification: no session until the mailed token is used', async () => {
  await control(svc.url, 'POST', '/config', { email_verification: 'required' });
  try {
    const client = new Client(svc.url);
    const reg = await client.post('/auth/register', {
      email: 'verify@example.com',
      password: PASSWORD,
      display_name: 'V',
    });
    assert.deepEqual(reg.json, { user: null, email_verification_sent: true, email_verification_required: true });
    assert.equal((await client.get('/auth/me')).status, 401);
    const blocked = await client.post('/auth/login', { identifier: 'verify@example.com', password: PASSWORD });
    assert.deepEqual([blocked.status, blocked.json.detail], [403, 'user_not_active']);

    const { json } = await control(svc.url, 'GET', '/outbox');
    const mail = json.messages.find((m) => m.to === 'verify@example.com' && m.kind === 'verify_email');
    await control(svc.url, 'POST', '/clock', { advance_ms: 25 * 3600 * 1000 });
    const expired = await client.post('/auth/verify-email', { token: mail.token });
    assert.deepEqual([expired.status, expired.json.detail], [400, 'token_expired']);
    await control(svc.url, 'POST', '/clock', { offset_ms: 0 });
    const verified = await client.post('/auth/verify-email', { token: mail.token });
    assert.deepEqual(verified.json, { ok: true, email: 'verify@example.com' });
    assert.equal(
      (await client.post('/auth/login', { identifier: 'verify@example.com', password: PASSWORD })).status,
      200,
    );
  } finally {
    await control(svc.url, 'POST', '/config', { email_verification: 'off' });
  }
});
