import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startService, control, signedIn } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

// Splits an event-stream body into frames: {id, event, data, comments}.
function parseFrames(text) {
  return text
    .split('\n\n')
    .filter((block) => block !== '')
    .map((block) => {
      const out = { comments: 0 };
      for (const line of block.split('\n')) {
        if (line.startsWith(':')) out.comments += 1;
        else if (line.startsWith('id: ')) out.id = line.slice(4);
        else if (line.startsWith('event: ')) out.event = line.slice(7);
        else if (line.startsWith('data: ')) out.data = line.slice(6);
      }
      return out;
    });
}

async function readStream(client, path) {
  const res = await fetch(svc.url + path, { headers: { cookie: client.cookieHeader() } });
  return { status: res.status, type: res.headers.get('content-type'), text: await res.text() };
}

test('a chat turn streams numbered frames, resumes after after_seq and ends with [DONE]', async () => {
  const client = await signedIn(svc.url, 'chat@example.com');
  await control(svc.url, 'POST', '/chat', { reply: 'one two three four five six seven eight nine ten eleven twelve' });
  const turn = (await client.post('/chat/turns', { message: 'hello' })).json;
  assert.equal(turn.status, 'queued');

  const full = await readStream(client, `/api/v1/chat/turns/${turn.turn_id}/events`);
  assert.equal(full.status, 200);
  assert.match(full.type, /^text\/event-stream/);
  const frames = parseFrames(full.text).filter((f) => f.data !== undefined);
  assert.equal(frames.at(-1).data, '[DONE]');
  const events = frames.slice(0, -1).map((f) => ({ id: f.id, ...JSON.parse(f.data) }));
  events.forEach((e, i) => {
    assert.equal(e.seq, i + 1);
    assert.equal(e.id, String(e.seq));
  });
  assert.deepEqual([events[0].type, events.at(-1).type], ['meta', 'final']);
  assert.equal(events.at(-1).data.answer, 'one two three four five six seven eight nine ten eleven twelve');
  assert.equal(
    events
      .filter((e) => e.type === 'chunk')
      .map((e) => e.data.content)
      .join(''),
    events.at(-1).data.answer,
  );

  const rest = parseFrames((await readStream(client, `/api/v1/chat/turns/${turn.turn_id}/events?after_seq=3`)).text);
  assert.deepEqual(
    rest.filter((f) => f.id).map((f) => Number(f.id)),
    events.slice(3).map((e) => e.seq),
  );
  const beyond = parseFrames(
    (await readStream(client, `/api/v1/chat/turns/${turn.turn_id}/events?after_seq=999`)).text,
  );
  assert.deepEqual(
    beyond.filter((f) => f.data).map((f) => f.data),
    ['[DONE]'],
  );

  assert.equal((await readStream(client, `/api/v1/chat/turns/${turn.turn_id}/events?after_seq=-1`)).status, 422);
  assert.equal((await readStream(client, `/api/v1/chat/turns/${turn.turn_id}/events?attempt_id=other`)).status, 404);
  const other = await signedIn(svc.url, 'chat-other@example.com');
  assert.equal((await readStream(other, `/api/v1/chat/turns/${turn.turn_id}/events`)).status, 404);

  const hist = await client.get('/chat/history?limit=10');
  assert.deepEqual(
    hist.json.messages.map((m) => m.role),
    ['user', 'assistant'],
  );
  assert.equal(hist.json.messages[1].id, turn.assistant_message_id);
});

test('a scripted cut closes each connection early without [DONE]; resuming collects every event once', async () => {
  const client = await signedIn(svc.url, 'cut@example.com');
  await control(svc.url, 'POST', '/chat', { cut_after: 2, stall_connections: 1 });
  const turn = (await client.post('/chat/turns', { message: 'resume me' })).json;
  const stalled = parseFrames((await readStream(client, `/api/v1/chat/turns/${turn.turn_id}/events`)).text);
  assert.deepEqual(
    stalled.filter((f) => f.data),
    [],
    'the first connection brings nothing',
  );

  const seen = [];
  let after = null;
  for (let i = 0; i < 20; i += 1) {
    const query = after === null ? '' : `?after_seq=${after}`;
    const frames = parseFrames((await readStream(client, `/api/v1/chat/turns/${turn.turn_id}/events${query}`)).text);
    const data = frames.filter((f) => f.data);
    if (data.at(-1)?.data === '[DONE]') break;
    assert.ok(data.length <= 2);
    for (const f of data) seen.push(Number(f.id));
    after = seen.at(-1);
  }
  assert.deepEqual(
    seen,
    seen.map((_, i) => i + 1),
  );
  assert.ok(seen.length > 4);
});

test('the notification stream sends "connected", then each new notification', async () => {
  const client = await signedIn(svc.url, 'bell@example.com');
  const unauth = await fetch(`${svc.url}/api/v1/notifications/stream`);
  assert.equal(unauth.status, 401);
  await unauth.text();

  const controller = new AbortController();
  const res = await fetch(`${svc.url}/api/v1/notifications/stream`, {
    headers: { cookie: client.cookieHeader() },
    signal: controller.signal,
  });
  assert.equal(res.status, 200);
  const reader = res.body.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  const nextFrame = async () => {
    while (!buffer.includes('\n\n')) {
      const { value, done } = await reader.read();
      if (done) throw new Error('stream ended');
      buffer += decoder.decode(value, { stream: true });
    }
    const cut = buffer.indexOf('\n\n');
    const block = buffer.slice(0, cut + 2);
    buffer = buffer.slice(cut + 2);
    return parseFrames(block)[0];
  };
  assert.equal((await nextFrame()).event, 'connected');
  await control(svc.url, 'POST', '/notify', { email: 'bell@example.com', type: 'message', title: 'Hi' });
  const task = (await client.post('/tasks', { title: 'Finish' })).json;
  await client.post(`/tasks/${task.id}/complete`);
  const first = await nextFrame();
  const second = await nextFrame();
  assert.deepEqual([first.event, JSON.parse(first.data).title], ['notification', 'Hi']);
  assert.deepEqual([second.event, JSON.parse(second.data).payload], ['notification', { task_id: task.id }]);

  const third = await nextFrame();
  assert.equal(JSON.parse(third.data).type, 'achievement_unlocked', 'the first completed task unlocks an achievement');
  controller.abort();

  const listed = await client.get('/notifications?unread_only=true&limit=20&offset=0');
  assert.equal(listed.json.unread_count, 3);
  assert.deepEqual(
    listed.json.notifications.map((n) => n.type),
    ['achievement_unlocked', 'task_completed', 'message'],
  );
  assert.equal((await client.post('/notifications/read', { notification_ids: null })).status, 204);
  assert.equal((await client.get('/notifications')).json.unread_count, 0);
});

test('the control API answers once a page of the person listens to the notification stream', async () => {
  const client = await signedIn(svc.url, 'later@example.com');
  const listening = (within) => control(svc.url, 'POST', '/listening', { email: 'later@example.com', within });
  assert.equal((await listening(100)).status, 409);
  for (const bad of [-1, 'soon', 10 ** 9]) assert.equal((await listening(bad)).status, 422);

  // Asked before the stream opens: answered once it does.
  const asked = listening(5000);
  await new Promise((resolve) => setTimeout(resolve, 200));
  const controller = new AbortController();
  const res = await fetch(`${svc.url}/api/v1/notifications/stream`, {
    headers: { cookie: client.cookieHeader() },
    signal: controller.signal,
  });
  assert.equal(res.status, 200);
  assert.equal((await asked).status, 204);
  // A stream opened before `since` does not count.
  const since = Date.now() + 1;
  assert.equal(
    (await control(svc.url, 'POST', '/listening', { email: 'later@example.com', within: 0, since })).status,
    409,
  );
  assert.equal(
    (await control(svc.url, 'POST', '/listening', { email: 'later@example.com', within: 0, since: since - 5000 }))
      .status,
    204,
  );
  controller.abort();
  await res.body.cancel().catch(() => {});
  // The stream closed: nobody listens any more, once the service has seen it close (later on a busy
  // machine than on a quiet one).
  const until = Date.now() + 10_000;
  let status;
  do {
    await new Promise((resolve) => setTimeout(resolve, 50));
    status = (await listening(0)).status;
  } while (status !== 409 && Date.now() < until);
  assert.equal(status, 409);
});
