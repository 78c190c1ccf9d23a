import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startService, Client, control, PASSWORD } from './helpers.mjs';
import { pathPatternMatches } from '../src/store/failures.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

test('the control API needs its header and a loopback Host', async () => {
  const plain = await fetch(`${svc.url}/__control/reset`, { method: 'POST' });
  assert.equal(plain.status, 403);
  const rebound = await new Promise((resolve, reject) => {
    const req = http.request(
      {
        host: '127.0.0.1',
        port: svc.port,
        path: '/__control/reset',
        method: 'POST',
        headers: { 'x-norvanta-control': '1', host: 'evil.example:5066' },
      },
      (res) => {
        res.resume();
        resolve(res.statusCode);
      },
    );
    req.on('error', reject);
    req.end();
  });
  assert.equal(rebound, 403);
  const preflight = await fetch(`${svc.url}/__control/reset`, {
    method: 'OPTIONS',
    headers: { origin: 'http://127.0.0.1:3000', 'access-control-request-method': 'POST' },
  });
  assert.equal(preflight.headers.get('access-control-allow-origin'), null);
});

test('seed, session, fail-next and reset', async () => {
  const seeded = await control(svc.url, 'POST', '/seed', {
    users: [
      {
        email: 'seed@example.com',
        password: PASSWORD,
        display_name: 'Seed',
        personalization: { compiled_user_background: 'A teacher', user_background: 'Edited', unknown: 1 },
      },
    ],
    tasks: [{ user: 'seed@example.com', title: 'Seeded', steps: [{ title: 'one' }] }],
    inbox: [{ user: 'seed@example.com', content: 'A thought', category: 'idea' }],
    journeys: [
      {
        user: 'seed@example.com',
        title: 'Learn piano',
        stages: [{ title: 'Basics', tasks: [{ title: 'Scales', task_type: 'checkin' }] }],
      },
    ],
  });
  assert.equal(seeded.status, 200);
  assert.equal(seeded.json.tasks[0].step_ids.length, 1);

  const client = new Client(svc.url);
  assert.equal((await client.post('/auth/login', { identifier: 'seed@example.com', password: PASSWORD })).status, 200);

  assert.deepEqual(
    (await client.get('/inbox?category=idea')).json.items.map((i) => i.content),
    ['A thought'],
  );
  const personalization = (await client.get('/settings/personalization')).json;
  assert.deepEqual(
    [personalization.compiled_user_background, personalization.user_background, personalization.unknown],
    ['A teacher', 'Edited', undefined],
  );
  const journey = (await client.get(`/journeys/${seeded.json.journeys[0].id}`)).json;
  assert.deepEqual([journey.stages[0].title, journey.stages[0].tasks[0].title], ['Basics', 'Scales']);

  await control(svc.url, 'POST', '/fail-next', { path: '/tasks/today', status: 503, body: { detail: 'down' } });
  const failed = await client.get('/tasks/today');
  assert.deepEqual([failed.status, failed.json], [503, { detail: 'down' }]);
  const next = await client.get('/tasks/today');
  assert.deepEqual(
    next.json.tasks.map((t) => t.title),
    ['Seeded', 'Scales'],
  );

  await control(svc.url, 'POST', '/fail-next', { method: 'POST', path: '/tasks*', status: 500, raw: 'boom' });
  const raw = await client.post('/tasks', { title: 'x' });
  assert.deepEqual([raw.status, raw.text], [500, 'boom']);

  await control(svc.url, 'POST', '/fail-next', { path: '/tasks/today', status: 503, delay_ms: 300 });
  const asked = Date.now();
  assert.equal((await client.get('/tasks/today')).status, 503);
  assert.ok(Date.now() - asked >= 300);

  // A slow answer: held for its delay, then served as usual.
  await control(svc.url, 'POST', '/slow-next', { method: 'GET', path: '/tasks/today', delay_ms: 300 });
  const slowAsked = Date.now();
  const slow = await client.get('/tasks/today');
  assert.deepEqual([slow.status, slow.json.tasks.length], [200, 2]);
  assert.ok(Date.now() - slowAsked >= 300);

  const requests = await control(svc.url, 'GET', '/requests');
  assert.ok(requests.json.requests.some((r) => r.path === '/api/v1/tasks/today' && r.status === 503));

  assert.equal((await control(svc.url, 'POST', '/reset')).status, 204);
  assert.equal((await client.get('/auth/me')).status, 401);
});

test('seeded devices and their runs waiting for approval', async () => {
  const seeded = await control(svc.url, 'POST', '/seed', {
    users: [{ email: 'devices@example.com', password: PASSWORD }],
    devices: [{ user: 'devices@example.com', name: 'Desk', runs: [{ run_type: 'command' }] }],
  });
  const [device] = seeded.json.devices;
  const client = new Client(svc.url);
  await client.post('/auth/login', { identifier: 'devices@example.com', password: PASSWORD });
  assert.deepEqual(
    (await client.get('/devices')).json.items.map((d) => d.name),
    ['Desk'],
  );
  const runs = (await client.get(`/devices/${device.id}/runs`)).json.items;
  assert.deepEqual(
    runs.map((r) => [r.id, r.status]),
    [[device.run_ids[0], 'approval_required']],
  );
  const approved = await client.post(`/devices/${device.id}/runs/${device.run_ids[0]}/approval`, {
    decision: 'approve',
  });
  assert.equal(approved.json.status, 'queued');
});

test('CORS: credentials for the app origin and loopback pages only', async () => {
  const cases = [
    ['norvanta-app://localhost', true],
    ['http://127.0.0.1:4173', true],
    ['http://localhost:5173', true],
    ['https://evil.example', false],
    ['http://127.0.0.1.evil.example', false],
  ];
  for (const [origin, allowed] of cases) {
    const res = await fetch(`${svc.url}/api/v1/tasks`, {
      method: 'OPTIONS',
      headers: {
        origin,
        'access-control-request-method': 'POST',
        'access-control-request-headers': 'content-type,x-csrf-token',
      },
    });
    assert.equal(res.headers.get('access-control-allow-origin'), allowed ? origin : null, origin);
    if (allowed) {
      assert.equal(res.status, 204);
      assert.equal(res.headers.get('access-control-allow-credentials'), 'true');
      assert.match(res.headers.get('access-control-allow-headers'), /X-CSRF-Token/);
    }
  }
});

test('rule paths: exact, a prefix by a closing "*", one segment by an inner "*"', () => {
  const cases = [
    ['/tasks', '/tasks', true],
    ['/tasks', '/tasks/1', false],
    ['/tasks*', '/tasks/1/steps', true],
    ['/tasks/*', '/tasks', false],
    ['/tasks/*/complete', '/tasks/tsk_1/complete', true],
    ['/tasks/*/complete', '/tasks/tsk_1/steps/complete', false],
    ['/tasks/*/complete', '/tasks/tsk_1/completed', false],
    ['/focus/sessions/*/pause', '/focus/sessions/fs.1/pause', true],
    ['/a.b', '/axb', false],
  ];
  for (const [pattern, path, matches] of cases)
    assert.equal(pathPatternMatches(pattern, path), matches, `${pattern} ${path}`);
});
