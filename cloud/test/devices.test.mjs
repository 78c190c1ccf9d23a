import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, signedIn } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

async function report(id, token, body, headers = {}) {
  const res = await fetch(`${svc.url}/api/v1/devices/${id}/capabilities`, {
    method: 'PUT',
    headers: {
      'content-type': 'application/json',
      ...(token === null ? {} : { authorization: `Device ${token}` }),
      ...headers,
    },
    body: JSON.stringify(body),
  });
  return { status: res.status, json: await res.json().catch(() => null) };
}

test('a paired agent reports its capabilities with its device token', async () => {
  const owner = await signedIn(svc.url, 'caps-owner@example.com');
  const paired = (
    await owner.post('/devices/pair', {
      name: 'Desk',
      platform: 'linux',
      device_family: 'linux',
      client_version: '0.0.16',
      device_fingerprint: 'fp-caps',
      device_fingerprint_version: 'v1',
    })
  ).json;
  const id = paired.device.id;
  const body = {
    skills: [{ name: 'summarize', enabled: true }, { name: 'pdf', enabled: false }, { nope: 1 }],
    mcp_servers: [{ name: 'notes' }],
  };

  assert.equal((await report(id, paired.device_token, body)).status, 200);
  const listed = (await owner.get('/devices')).json.items.find((d) => d.id === id);
  assert.deepEqual(listed.capability_counts, { skills: 2, mcp_servers: 1 });
  assert.deepEqual((await owner.get(`/devices/${id}/capabilities`)).json.mcp_servers, [
    { name: 'notes', enabled: true },
  ]);

  // No token, a wrong token, another device's token, or a browser page's cross-site write: refused.
  const other = (await owner.post('/devices/pair', { name: 'Other', device_fingerprint: 'fp-other' })).json;
  for (const token of [null, 'wrong', other.device_token]) assert.equal((await report(id, token, body)).status, 401);
  assert.equal((await report(id, paired.device_token, body, { origin: 'https://evil.example' })).status, 403);
  assert.equal((await report(id, paired.device_token, { skills: 'x' })).status, 422);

  // Pairing the same machine again retires the old token.
  const again = (await owner.post('/devices/pair', { name: 'Desk', device_fingerprint: 'fp-caps' })).json;
  assert.equal((await report(id, paired.device_token, body)).status, 401);
  assert.equal((await report(again.device.id, again.device_token, body)).status, 200);
});

test('devices and their runs belong to their owner only', async () => {
  const owner = await signedIn(svc.url, 'runs-owner@example.com');
  const stranger = await signedIn(svc.url, 'runs-stranger@example.com');
  const d = (await owner.post('/devices/pair', { name: 'Laptop', device_fingerprint: 'fp-own' })).json.device;
  const run = (
    await owner.post(`/devices/${d.id}/runs`, {
      run_type: 'command',
      request_payload: { command: 'rm', args: ['a b'] },
    })
  ).json;
  assert.equal(run.response_payload.approval.kind, 'command');
  assert.equal((await stranger.get(`/devices/${d.id}/runs`)).status, 404);
  assert.equal((await stranger.post(`/devices/${d.id}/runs/${run.id}/approval`, { decision: 'approve' })).status, 404);
  assert.equal((await stranger.patch(`/devices/${d.id}`, { name: 'Mine now' })).status, 404);
  assert.equal((await stranger.delete(`/devices/${d.id}`)).status, 404);
  const approved = (await owner.post(`/devices/${d.id}/runs/${run.id}/approval`, { decision: 'approve' })).json;
  assert.equal(approved.status, 'queued');
  assert.equal((await owner.post(`/devices/${d.id}/runs/${run.id}/approval`, { decision: 'maybe' })).status, 422);
  const listed = (await owner.get(`/devices/${d.id}/runs?limit=10`)).json.items;
  assert.deepEqual(
    listed.map((r) => r.id),
    [run.id],
  );
  assert.equal((await owner.patch(`/devices/${d.id}`, { name: '   ' })).status, 422);
});
