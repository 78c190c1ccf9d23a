import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { startService, control, signedIn } from './helpers.mjs';

let svc;
before(async () => {
  svc = await startService();
});
after(() => svc.close());

// Opens a socket and collects its messages; resolves the close code and reason on close.
function open(path, headers = {}) {
  const ws = new WebSocket(svc.url.replace('http:', 'ws:') + path, { headers });
  const messages = [];
  const waiters = [];
  ws.on('message', (data, isBinary) => {
    messages.push(isBinary ? data : JSON.parse(data.toString()));
    for (const w of waiters.splice(0)) w();
  });
  const closed = new Promise((resolve) =>
    ws.on('close', (code, reason) => resolve({ code, reason: reason.toString() })),
  );
  const until = async (pred) => {
    while (!messages.some(pred)) await new Promise((r) => waiters.push(r));
    return messages.find(pred);
  };
  return { ws, messages, closed, until };
}

test('sockets close with 4401 without a session and 4403 for a foreign origin', async () => {
  const client = await signedIn(svc.url, 'ws@example.com');
  for (const path of ['/api/v1/companion/ws', '/api/v1/voice/ws/tts', '/api/v1/voice/ws/vad', '/api/v1/voice/ws/stt']) {
    assert.deepEqual(await open(path).closed, { code: 4401, reason: 'not_authenticated' }, path);
    const foreign = open(path, { cookie: client.cookieHeader(), origin: 'https://evil.example' });
    assert.deepEqual(await foreign.closed, { code: 4403, reason: 'origin_not_allowed' }, path);
  }
});

test('companion channel: init with an own session, a streamed reply, 1000 on a normal close', async () => {
  const client = await signedIn(svc.url, 'companion@example.com');
  const other = await signedIn(svc.url, 'companion-other@example.com');
  const session = (await client.post('/companion/sessions', { mode: 'interactive', source_page: 'today' })).json;

  const intruder = open('/api/v1/companion/ws', { cookie: other.cookieHeader(), origin: 'norvanta-app://localhost' });
  await intruder.until((m) => m.event === 'ready');
  intruder.ws.send(
    JSON.stringify({ type: 'session_init', session_id: session.id, mode: 'interactive', source_page: 'today' }),
  );
  assert.deepEqual(await intruder.closed, { code: 4403, reason: 'session_not_allowed' });

  const live = open('/api/v1/companion/ws', { cookie: client.cookieHeader(), origin: 'norvanta-app://localhost' });
  await live.until((m) => m.event === 'ready');
  live.ws.send(
    JSON.stringify({ type: 'session_init', session_id: session.id, mode: 'interactive', source_page: 'today' }),
  );
  assert.equal((await live.until((m) => m.event === 'status')).phase, 'session_ready');
  live.ws.send(
    JSON.stringify({ type: 'frame_sample', frame: { timestamp_ms: 1, width: 2, height: 2, data_base64: 'AA==' } }),
  );
  live.ws.send(JSON.stringify({ type: 'transcript_chunk', text: 'starting the report', is_final: true }));
  const final = await live.until((m) => m.event === 'assistant_reply_final');
  const chunks = live.messages.filter((m) => m.event === 'assistant_reply_chunk' && m.turn_id === final.turn_id);
  assert.equal(chunks.map((m) => m.content).join(''), final.content);
  live.ws.close(1000, 'companion_session_ended');
  assert.equal((await live.closed).code, 1000);

  const bundle = (await client.get(`/companion/sessions/${session.id}/linked-messages`)).json;
  assert.equal(bundle.stats.total_frame_count, 1);
  assert.ok(bundle.events.some((e) => e.event_type === 'transcript' && e.content === 'starting the report'));
});

test('voice: detection groups chunks into a segment; speech to text answers the scripted transcript', async () => {
  const client = await signedIn(svc.url, 'voice@example.com');
  await control(svc.url, 'POST', '/voice', { transcript: 'buy milk' });
  const vad = open('/api/v1/voice/ws/vad', { cookie: client.cookieHeader() });
  await vad.until((m) => m.event === 'ready');
  for (let i = 0; i < 10; i += 1) vad.ws.send(Buffer.alloc(3200));
  const end = await vad.until((m) => m.event === 'speech_end');
  assert.equal(end.audio_length, 32000);
  assert.equal(vad.messages.filter((m) => m.event === 'speech_start').length, 1);

  const stt = open('/api/v1/voice/ws/stt', { cookie: client.cookieHeader() });
  await stt.until((m) => m.type === 'ready');
  stt.ws.send(Buffer.from(end.audio_data, 'base64'));
  const result = await stt.until((m) => m.type === 'result');
  assert.deepEqual([result.text, result.is_final], ['buy milk', true]);
  vad.ws.close(1000);
  stt.ws.close(1000);
});
