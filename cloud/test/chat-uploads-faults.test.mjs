import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, control, signedIn } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

// Reads an event stream to its end (or until the connection breaks): the event ids seen,
// whether "[DONE]" came, and whether the connection broke.
async function readEvents(client, path) {
  const res = await fetch(svc.url + path, { headers: { cookie: client.cookieHeader() } });
  const reader = res.body.getReader();
  const decoder = new TextDecoder();
  let text = '';
  let broke = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      text += decoder.decode(value, { stream: true });
    }
  } catch {
    broke = true;
  }
  const ids = [...text.matchAll(/^id: (\d+)$/gm)].map((m) => Number(m[1]));
  return { ids, done: text.includes('data: [DONE]'), broke };
}

const replyOf = async (client, turn) =>
  (await client.get('/chat/history?limit=50')).json.messages.find((m) => m.id === turn.assistant_message_id);

test('a dropped connection breaks mid-stream; resuming with after_seq brings the rest once', async () => {
  const client = await signedIn(svc.url, 'drop@example.com');
  await control(svc.url, 'POST', '/chat', {
    drop_after: 3,
    reply: 'alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu',
  });
  const turn = (await client.post('/chat/turns', { message: 'drop me' })).json;
  const path = `/api/v1/chat/turns/${turn.turn_id}/events`;

  const first = await readEvents(client, path);
  assert.deepEqual(first, { ids: [1, 2, 3], done: false, broke: true });
  const rest = await readEvents(client, `${path}?after_seq=3`);
  assert.equal(rest.done, true);
  assert.equal(rest.broke, false);
  assert.equal(rest.ids[0], 4);
  assert.deepEqual(
    rest.ids,
    rest.ids.map((_, i) => i + 4),
  );
});

test('a pending reply stays "streaming" in the history until a connection delivered the whole stream', async () => {
  const client = await signedIn(svc.url, 'pending@example.com');
  await control(svc.url, 'POST', '/chat', { pending: true, drop_after: 2, reply: 'all done now' });
  const turn = (await client.post('/chat/turns', { message: 'wait for it' })).json;
  const path = `/api/v1/chat/turns/${turn.turn_id}/events`;
  assert.deepEqual(await replyOf(client, turn), {
    ...(await replyOf(client, turn)),
    delivery_status: 'streaming',
    content: '',
    finalized_at: null,
  });
  assert.equal((await client.get(`/chat/turns/${turn.turn_id}`)).json.status, 'running');

  assert.equal((await readEvents(client, path)).broke, true);
  assert.equal((await replyOf(client, turn)).delivery_status, 'streaming');
  assert.equal((await readEvents(client, `${path}?after_seq=2`)).done, true);
  const reply = await replyOf(client, turn);
  assert.deepEqual(
    [reply.delivery_status, reply.content, typeof reply.finalized_at],
    ['completed', 'all done now', 'string'],
  );
  assert.equal((await client.get(`/chat/turns/${turn.turn_id}`)).json.status, 'completed');
});

test('a pending turn with a scripted error ends as failed', async () => {
  const client = await signedIn(svc.url, 'pending-error@example.com');
  await control(svc.url, 'POST', '/chat', { pending: true, error: 'boom' });
  const turn = (await client.post('/chat/turns', { message: 'fail please' })).json;
  assert.equal((await readEvents(client, `/api/v1/chat/turns/${turn.turn_id}/events`)).done, true);
  assert.equal((await replyOf(client, turn)).delivery_status, 'failed');
});

async function ingest(client, name, type, bytes) {
  const form = new FormData();
  form.append('file', new Blob([Buffer.from(bytes)], { type }), name);
  const res = await fetch(`${svc.url}/api/v1/uploads/ingest`, {
    method: 'POST',
    body: form,
    headers: { cookie: client.cookieHeader() },
  });
  assert.equal(res.status, 200);
  return res.json();
}

test('a scripted ingest job stays unsettled, then settles after the given number of reads', async () => {
  const client = await signedIn(svc.url, 'jobs@example.com');
  assert.equal((await control(svc.url, 'POST', '/uploads', { ready_after_polls: 'x' })).status, 422);
  await control(svc.url, 'POST', '/uploads', { status: 'queued', ready_after_polls: 2 });
  const job = await ingest(client, 'notes.md', 'text/markdown', [0x23, 0x20, 0x68]);
  assert.deepEqual([job.status, job.material_ref, job.internal_filters], ['queued', {}, {}]);
  assert.equal((await client.get(`/uploads/jobs/${job.job_id}`)).json.status, 'queued');
  const settled = (await client.get(`/uploads/jobs/${job.job_id}`)).json;
  assert.equal(settled.status, 'indexed');
  assert.equal(settled.material_ref.file_path, job.file_path);
  assert.equal(settled.result_ids.length, 1);

  await control(svc.url, 'POST', '/uploads', { status: 'processing', ready_after_polls: null });
  const stuck = await ingest(client, 'stuck.pdf', 'application/pdf', [0x25, 0x50, 0x44, 0x46]);
  for (let i = 0; i < 5; i++)
    assert.equal((await client.get(`/uploads/jobs/${stuck.job_id}`)).json.status, 'processing');

  // Without a script the next ingest is settled at once.
  assert.equal((await ingest(client, 'plain.md', 'text/markdown', [0x41])).status, 'completed');
  const other = await signedIn(svc.url, 'jobs-other@example.com');
  assert.equal((await other.get(`/uploads/jobs/${job.job_id}`)).status, 404);
});

test('a presigned PDF shows inline; other documents download', async () => {
  const client = await signedIn(svc.url, 'pdf@example.com');
  const pdf = await ingest(client, 'paper.pdf', 'application/pdf', [0x25, 0x50, 0x44, 0x46]);
  const doc = await ingest(client, 'page.html', 'text/html', [0x3c, 0x62, 0x3e]);
  const headers = async (file_path) => {
    const link = (await client.get(`/uploads/presign?file_path=${encodeURIComponent(file_path)}`)).json.url;
    const res = await fetch(link);
    await res.arrayBuffer();
    return [
      res.headers.get('content-type'),
      res.headers.get('content-disposition').split(';')[0],
      res.headers.get('x-content-type-options'),
    ];
  };
  assert.deepEqual(await headers(pdf.file_path), ['application/pdf', 'inline', 'nosniff']);
  assert.deepEqual(await headers(doc.file_path), ['application/octet-stream', 'attachment', 'nosniff']);
});
