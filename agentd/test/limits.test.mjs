// The loopback front under slow, large and parallel request bodies and odd Host headers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { createAgentServer } from '../lib/server.mjs';
import { rawRequest, replyBody, scaled } from './helpers.mjs';

const TOKEN = 't'.repeat(64);
let server;
let port;
before(async () => {
  server = createAgentServer({
    getPort: () => port,
    getToken: () => TOKEN,
    dispatch: async (method, params) => ({ method, size: JSON.stringify(params).length }),
    afterReply: () => {},
    log: () => {},
    maxBodyBytes: 64 * 1024,
    pendingBodyBytes: 100 * 1024,
    // Stretched with the machine's load, as are the slow sender's pauses below.
    bodyTimeoutMs: scaled(400),
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  port = server.address().port;
});
after(() => new Promise((r) => server.close(r)));

const head = (length, extra = '') =>
  `POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\n${extra}Connection: close\r\nX-Norvanta-Token: ${TOKEN}\r\nContent-Length: ${length}\r\n\r\n`;
const bodyOf = (bytes) => {
  const body = JSON.stringify({ method: 'echo', params: { pad: '' } });
  return body.replace('"pad":""', `"pad":"${'x'.repeat(bytes - body.length)}"`);
};

// Writes the head and then the body in pieces of `piece` bytes every `everyMs`.
function sendSlowly(text, { piece = text.length, everyMs = 0 } = {}) {
  return new Promise((resolve) => {
    const sock = net.connect({ host: '127.0.0.1', port });
    const chunks = [];
    let at = 0;
    let timer = null;
    const next = () => {
      if (at >= text.length || sock.destroyed) return;
      sock.write(text.slice(at, at + piece));
      at += piece;
      timer = setTimeout(next, everyMs);
    };
    sock.on('data', (c) => chunks.push(c));
    sock.on('close', () => {
      clearTimeout(timer);
      resolve({ reply: Buffer.concat(chunks).toString(), sent: at });
    });
    sock.on('error', (err) => {
      chunks.push(Buffer.from(`<${err.code}>`));
    });
    sock.on('connect', next);
  });
}

test('a body that arrives too slowly is answered with a timeout and the connection closes', async () => {
  const body = bodyOf(1000);
  const started = Date.now();
  const { reply, sent } = await sendSlowly(head(body.length) + body, { piece: 200, everyMs: scaled(150) });
  assert.match(reply, /^HTTP\/1\.1 408/);
  assert.deepEqual(replyBody(reply), { ok: false, error: 'agentd_request_timeout' });
  assert.ok(sent < head(body.length).length + body.length, 'the service did not wait for the whole body');
  assert.ok(Date.now() - started < scaled(5000));
});

test('a body over the limit gets the too-large answer, not a reset', async () => {
  for (const announce of [true, false]) {
    const body = bodyOf(200 * 1024);
    // Without an announced size the body comes chunked and is refused once it grows too big.
    const text = announce
      ? head(body.length) + body
      : `POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Norvanta-Token: ${TOKEN}\r\nTransfer-Encoding: chunked\r\n\r\n` +
        `${body.length.toString(16)}\r\n${body}\r\n0\r\n\r\n`;
    const reply = await rawRequest(port, text);
    assert.match(reply, /^HTTP\/1\.1 413/, `announced: ${announce}`);
    assert.deepEqual(replyBody(reply), { ok: false, error: 'agentd_request_too_large' });
  }
});

test('parallel bodies share one memory budget; what fits is served', async () => {
  const body = bodyOf(40 * 1024);
  // Three bodies of 40 KiB held at once would pass the 100 KiB budget: each is sent in two parts
  // and only finished once every connection has sent its first 35 KiB.
  const socks = [];
  const replies = [];
  for (let i = 0; i < 3; i += 1) {
    const sock = net.connect({ host: '127.0.0.1', port });
    const chunks = [];
    replies.push(new Promise((r) => sock.on('close', () => r(Buffer.concat(chunks).toString()))));
    sock.on('data', (c) => chunks.push(c));
    sock.on('error', () => {});
    await new Promise((r) => sock.on('connect', r));
    sock.write(head(body.length) + body.slice(0, 35 * 1024));
    socks.push(sock);
  }
  // Time for the service to take in all three first parts (a refused body is answered only once it
  // has ended, so there is nothing to wait on); stretched with the load, as a fixed pause lost the
  // race on a busy machine.
  await new Promise((r) => setTimeout(r, scaled(100)));
  for (const sock of socks) if (!sock.destroyed) sock.write(body.slice(35 * 1024));
  const bodies = (await Promise.all(replies)).map(replyBody);
  assert.equal(bodies.filter((b) => b.ok).length, 2);
  assert.deepEqual(
    bodies.filter((b) => !b.ok),
    [{ ok: false, error: 'agentd_busy' }],
  );
  // The budget is given back: a later body is served.
  const later = replyBody(await rawRequest(port, head(body.length) + body));
  assert.equal(later.ok, true);
});

test('a request needs exactly one Host header naming the loopback address', async () => {
  const body = bodyOf(100);
  const cases = [
    ['Host: evil.example\r\n', 400, 'agentd_bad_host'],
    ['Host: 127.0.0.1\r\n', 400, 'agentd_bad_host'],
  ];
  for (const [extra, status, error] of cases) {
    const reply = await rawRequest(port, head(body.length, extra) + body);
    assert.match(reply, new RegExp(`^HTTP/1\\.1 ${status}`), extra);
    assert.equal(replyBody(reply).error, error);
  }
  const none = await rawRequest(port, (head(body.length) + body).replace('Host: 127.0.0.1\r\n', ''));
  assert.match(none, /^HTTP\/1\.1 400/);
  assert.equal(replyBody(none).error, 'agentd_bad_host');
  assert.equal(replyBody(await rawRequest(port, head(body.length) + body)).ok, true);
});
