// Outside parties (skill hub, cloud service) stood in for by a local HTTP server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { startService, tempHome } from './helpers.mjs';

let svc;
let fake;
let base;
const seen = [];
const routes = new Map();

function file(p, content, sha = crypto.createHash('sha256').update(content).digest('hex')) {
  return { path: p, content_base64: Buffer.from(content).toString('base64'), sha256: sha };
}

before(async () => {
  fake = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => {
      body += c;
    });
    req.on('end', () => {
      seen.push({ method: req.method, url: req.url, headers: req.headers, body: body ? JSON.parse(body) : null });
      const route = routes.get(`${req.method} ${req.url.split('?')[0]}`);
      const [status, reply] = route ? route(req) : [404, { detail: 'not_found' }];
      res.writeHead(status, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(reply));
    });
  });
  await new Promise((r) => fake.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${fake.address().port}`;
  routes.set('GET /api/v1/search', () => [
    200,
    { results: [{ slug: 'weather', displayName: 'Weather', summary: 'Forecasts', score: 0.9, extra: 1 }] },
  ]);
  routes.set('GET /api/v1/skills/weather/bundle', () => [
    200,
    { version: '1.0.0', owner: 'acme', files: [file('SKILL.md', '# Weather\n'), file('references/a.md', 'notes')] },
  ]);
  routes.set('GET /api/v1/skills/tampered/bundle', () => [
    200,
    { files: [file('SKILL.md', '# T\n', '00'.repeat(32))] },
  ]);
  routes.set('GET /api/v1/skills/escape/bundle', () => [
    200,
    { files: [file('SKILL.md', '# E\n'), file('../../outside.txt', 'x')] },
  ]);
  routes.set('POST /api/v1/devices/pair', () => [
    201,
    { device: { id: 'dev_1', name: 'Desk', platform: 'linux' }, device_token: 'tok-from-cloud' },
  ]);
  svc = await startService({
    home: tempHome({ 'config.json': { daemon: { port: 0 }, endpoints: { skillHub: base } } }),
  });
});
after(async () => {
  await svc?.stop();
  await new Promise((r) => fake.close(r));
});

test('the configured skill hub is searched and a verified bundle is installed', async () => {
  const found = await svc.rpc('search_clawhub_skills', { limit: 5, query: 'weather now', refresh: false });
  assert.deepEqual(found, { results: [{ slug: 'weather', displayName: 'Weather', summary: 'Forecasts', score: 0.9 }] });
  assert.equal(seen.at(-1).url, '/api/v1/search?q=weather%20now&limit=5');

  const installed = await svc.rpc('install_skill', { installDeps: false, sourcePath: 'clawhub:weather' });
  assert.equal(installed.name, 'weather');
  const skill = (await svc.rpc('list_skills')).find((s) => s.name === 'weather');
  assert.equal(skill.source, 'clawhub');
  assert.equal(skill.slug, 'weather');
  assert.equal(skill.version, '1.0.0');
  assert.equal(skill.runtime.kind, 'knowledge');
});

test('bundles with a wrong checksum or a path leaving the skill folder are refused and leave nothing', async () => {
  assert.match(
    (await svc.call('install_skill', { installDeps: false, sourcePath: 'clawhub:tampered' })).error,
    /^skill_bundle_checksum_mismatch:/,
  );
  assert.match(
    (await svc.call('install_skill', { installDeps: false, sourcePath: 'clawhub:escape' })).error,
    /^skill_bundle_invalid:/,
  );
  assert.match(
    (await svc.call('install_skill', { installDeps: false, sourcePath: 'clawhub:missing' })).error,
    /^skill_hub_failed:/,
  );
  const names = fs.readdirSync(path.join(svc.home, 'skills'));
  assert.deepEqual(names, ['weather']);
  assert.equal(fs.existsSync(path.join(svc.home, 'outside.txt')), false);
});

test('pairing stores the device credentials from the cloud; a report the cloud does not take is not a sync', async () => {
  const paired = await svc.rpc('pair_device', { accessToken: 'user-access-token', name: 'Desk', serverUrl: base });
  assert.equal(paired.device.configured, true);
  assert.equal(paired.device.deviceId, 'dev_1');
  const request = seen.find((s) => s.url === '/api/v1/devices/pair');
  assert.equal(request.headers.authorization, 'Bearer user-access-token');
  assert.equal(request.body.device_fingerprint, paired.device.fingerprint);

  const notOffered = await svc.rpc('sync_capabilities');
  assert.equal(notOffered.synced, false);
  assert.equal(notOffered.reason, 'cloud_capability_sync_not_offered');
  routes.set('PUT /api/v1/devices/dev_1/capabilities', () => [200, { ok: true }]);
  const synced = await svc.rpc('sync_capabilities');
  assert.equal(synced.synced, true);
  const put = seen.at(-1);
  assert.equal(put.headers.authorization, 'Device tok-from-cloud');
  assert.deepEqual(
    put.body.skills.map((s) => s.name),
    ['weather'],
  );
  routes.set('PUT /api/v1/devices/dev_1/capabilities', () => [401, { detail: 'invalid_device_token' }]);
  assert.equal((await svc.call('sync_capabilities')).error, 'cloud_failed:invalid_device_token');
  // The cloud's error repeats the token it was sent: it is not shown.
  routes.set('PUT /api/v1/devices/dev_1/capabilities', () => [401, { detail: 'device token tok-from-cloud refused' }]);
  assert.equal((await svc.call('sync_capabilities')).error, 'cloud_failed:device token *** refused');
  for (const secret of ['user-access-token', 'tok-from-cloud']) assert.ok(!svc.stderr().includes(secret));
});

test('an answer of the hub past its bound fails with the error of the bound', async () => {
  const search = routes.get('GET /api/v1/search');
  routes.set('GET /api/v1/search', () => [200, { results: [], padding: 'x'.repeat(17 * 1024 * 1024) }]);
  try {
    const reply = await svc.call('search_clawhub_skills', { limit: 5, query: 'big', refresh: false });
    assert.equal(reply.error, 'skill_hub_failed:the reply is larger than 16 MiB');
  } finally {
    routes.set('GET /api/v1/search', search);
  }
  assert.equal((await svc.rpc('search_clawhub_skills', { limit: 5, query: 'w', refresh: false })).results.length, 1);
});
