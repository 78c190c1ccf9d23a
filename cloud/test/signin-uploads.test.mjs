import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { startService, Client, control, signedIn } from './helpers.mjs';
import { safePath } from '../src/routes/third-party.mjs';
import { safeFilename } from '../src/routes/uploads.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

function desktopFlow() {
  const flowId = randomBytes(16).toString('hex');
  const verifier = randomBytes(32).toString('hex');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  return { flowId, verifier, challenge };
}

async function start(flow, provider = 'apple') {
  const query = new URLSearchParams({
    next: '/today',
    failure_path: '/login',
    desktop_flow_id: flow.flowId,
    desktop_code_challenge: flow.challenge,
  });
  const res = await fetch(`${svc.url}/api/v1/auth/${provider}/desktop/start?${query}`, { redirect: 'manual' });
  assert.equal(res.status, 302);
  return new URL(res.headers.get('location'));
}

test('desktop sign-in: the grant goes to the callback and is redeemed once, only with the right verifier', async () => {
  const unset = await start(desktopFlow());
  assert.equal(unset.searchParams.get('thirdPartyAuthError'), 'provider_not_configured');

  await control(svc.url, 'POST', '/third-party', {
    provider: 'apple',
    email: 'apple-user@example.com',
    display_name: 'Appl',
  });
  const flow = desktopFlow();
  const callback = await start(flow);
  assert.ok(callback.href.startsWith('norvanta://auth/desktop/callback?'));
  assert.equal(callback.searchParams.get('desktop_flow_id'), flow.flowId);
  assert.equal(callback.searchParams.get('next'), '/today');
  const grant = callback.searchParams.get('desktop_grant');

  const client = new Client(svc.url);
  const wrong = await client.post('/auth/desktop/session/redeem', { grant, code_verifier: desktopFlow().verifier });
  assert.deepEqual([wrong.status, wrong.json.detail], [400, 'invalid_code_verifier']);
  const again = await client.post('/auth/desktop/session/redeem', { grant, code_verifier: flow.verifier });
  assert.deepEqual([again.status, again.json.detail], [400, 'invalid_grant'], 'a grant allows one attempt');

  const flow2 = desktopFlow();
  const grant2 = (await start(flow2)).searchParams.get('desktop_grant');
  const ok = await client.post('/auth/desktop/session/redeem', { grant: grant2, code_verifier: flow2.verifier });
  assert.equal(ok.status, 200);
  assert.equal(ok.json.user.email, 'apple-user@example.com');
  assert.equal((await client.get('/auth/me')).json.email, 'apple-user@example.com');
  assert.deepEqual((await control(svc.url, 'POST', '/desktop-grant', { grant })).json, { redeem_attempts: 2 });
  assert.deepEqual((await control(svc.url, 'POST', '/desktop-grant', { grant: grant2 })).json, { redeem_attempts: 1 });
});

test('return paths must stay on the app', () => {
  const cases = [
    ['/today', '/today'],
    ['/tasks?x=1#y', '/tasks?x=1#y'],
    ['//evil.example', null],
    ['/\\evil.example', null],
    ['/ok\nbad', null],
    ['https://evil.example', null],
    [undefined, null],
  ];
  for (const [input, expected] of cases) assert.equal(safePath(input), expected, String(input));
});

test('uploads: multipart store without the CSRF header, signed links, foreign origins refused', async () => {
  const client = await signedIn(svc.url, 'upload@example.com');
  const form = new FormData();
  form.append('file', new Blob([Buffer.from([0x89, 0x50, 0x4e, 0x47])], { type: 'image/png' }), '../../avatar.png');
  const res = await fetch(`${svc.url}/api/v1/uploads/store`, {
    method: 'POST',
    body: form,
    headers: { cookie: client.cookieHeader() },
  });
  assert.equal(res.status, 200);
  const stored = await res.json();
  assert.match(stored.file_path, /^uploads\/usr_\w+\/upl_\w+\/avatar\.png$/);

  const foreign = await fetch(`${svc.url}/api/v1/uploads/store`, {
    method: 'POST',
    body: form,
    headers: { cookie: client.cookieHeader(), origin: 'https://evil.example' },
  });
  assert.deepEqual([foreign.status, (await foreign.json()).detail], [403, 'csrf_failed']);
  const anon = await fetch(`${svc.url}/api/v1/uploads/store`, { method: 'POST', body: form });
  assert.equal(anon.status, 401);

  const link = (await client.get(`/uploads/presign?file_path=${encodeURIComponent(stored.file_path)}&expires_hours=1`))
    .json.url;
  const file = await fetch(link);
  assert.equal(file.status, 200);
  assert.equal(file.headers.get('content-type'), 'image/png');
  assert.deepEqual([...new Uint8Array(await file.arrayBuffer())], [0x89, 0x50, 0x4e, 0x47]);
  const tampered = new URL(link);
  tampered.searchParams.set('sig', 'x');
  assert.equal((await fetch(tampered)).status, 403);

  const other = await signedIn(svc.url, 'upload-other@example.com');
  assert.equal((await other.get(`/uploads/presign?file_path=${encodeURIComponent(stored.file_path)}`)).status, 404);
  assert.deepEqual(['a/b/c.txt', '..', 'x<script>.js', ''].map(safeFilename), [
    'c.txt',
    'file',
    'x_script_.js',
    'file',
  ]);
});

test('devices: pair, rename, runs that need approval, removal', async () => {
  const client = await signedIn(svc.url, 'device@example.com');
  const paired = (
    await client.post('/devices/pair', {
      name: 'Laptop',
      platform: 'linux',
      device_family: 'desktop',
      client_version: '1.0.0',
      device_fingerprint: 'fp1',
    })
  ).json;
  assert.equal(typeof paired.device_token, 'string');
  assert.equal((await client.patch(`/devices/${paired.device.id}`, { name: 'Work laptop' })).json.name, 'Work laptop');
  const run = (
    await client.post(`/devices/${paired.device.id}/runs`, { run_type: 'command', request_payload: { command: 'ls' } })
  ).json;
  assert.equal(run.status, 'approval_required');
  const denied = (await client.post(`/devices/${paired.device.id}/runs/${run.id}/approval`, { decision: 'deny' })).json;
  assert.equal(denied.status, 'canceled');
  assert.equal(
    (await client.post(`/devices/${paired.device.id}/runs/${run.id}/approval`, { decision: 'approve' })).status,
    409,
  );
  assert.equal((await client.get('/devices')).json.items.length, 1);
  assert.equal((await client.delete(`/devices/${paired.device.id}`)).status, 204);
  assert.deepEqual((await client.get('/devices')).json.items, []);
});
