// The core page script's call settling, run against a stand-in web channel: an answer given at
// once arrives as the call's own value marked "now"; any other value means the answer follows as
// a `reply` signal. Every call settles exactly once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

const source = fs.readFileSync(new URL('../scripts/core.js', import.meta.url), 'utf8');

function signal() {
  const slots = [];
  return { connect: (f) => slots.push(f), fire: (...args) => slots.forEach((f) => f(...args)) };
}

// A window with the core script loaded; `answerNow(call)` gives the value `invoke` returns.
function page(answerNow, { channelLater = false } = {}) {
  const calls = [];
  const started = [];
  let openChannel = null;
  const bridge = {
    document: null,
    attach(token) {
      bridge.document = token;
    },
    started(token) {
      started.push(token);
    },
    reply: signal(),
    event: signal(),
    invoke(key, name, text, id, callback) {
      const call = { key, name, args: JSON.parse(text), id };
      calls.push(call);
      queueMicrotask(() => callback(answerNow(call)));
    },
  };
  const context = {
    config: { label: 'main', key: 'k1', platform: 'linux', type: 'linux', scheme: 'norvanta-app' },
    QWebChannel: function QWebChannel(transport, ready) {
      openChannel = () => ready({ objects: { norvanta: bridge } });
      if (!channelLater) openChannel();
    },
    qt: { webChannelTransport: {} },
    location: { protocol: 'norvanta-app:', host: 'localhost' },
    Document: function Document() {},
    localStorage: { getItem: () => null, setItem: () => {} },
    console,
  };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(source, context);
  return { api: context.__NORVANTA_INTERNALS__, event: context.__NORVANTA__.event, bridge, calls, started, openChannel };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

// Records how a promise settled (values copied out of the page's realm).
function watch(promise) {
  const seen = { settled: [] };
  const copy = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));
  promise.then((v) => seen.settled.push(['resolved', copy(v)]), (e) => seen.settled.push(['rejected', copy(e)]));
  return seen;
}

test('answers given at once settle from the marked value', async () => {
  const cases = [
    { answer: { now: true, ok: true, json: '"Hello, Ada! Welcome to Norvanta!"' }, settled: ['resolved', 'Hello, Ada! Welcome to Norvanta!'] },
    { answer: { now: true, ok: false, json: '"Command Greet not found"' }, settled: ['rejected', 'Command Greet not found'] },
    { answer: { now: true, ok: true, json: '{"a":[1,null]}' }, settled: ['resolved', { a: [1, null] }] },
    { answer: { now: true, ok: true, json: 'null' }, settled: ['resolved', null] },
  ];
  for (const c of cases) {
    const { api, bridge, calls } = page(() => c.answer);
    const seen = watch(api.invoke('greet', { name: 'Ada' }));
    await tick();
    assert.deepEqual(calls.map((x) => [x.key, x.name, x.args]), [['k1', 'greet', { name: 'Ada' }]]);
    // A stray reply for the same call afterwards changes nothing.
    bridge.reply.fire(calls[0].id, true, '"late"', bridge.document);
    await tick();
    assert.deepEqual(seen.settled, [c.settled], JSON.stringify(c.answer));
  }
});

test('any other value waits for the reply signal', async () => {
  // What an engine may hand over for "no answer yet": the marker, an empty array, null, nothing,
  // and an old-style [ok, json] pair, which carries no marker.
  for (const value of [{ now: false }, [], null, undefined, [true, '"not this"'], { ok: true, json: '"nor this"' }]) {
    const { api, bridge, calls } = page(() => value);
    const seen = watch(api.invoke('list_local_skills', {}));
    await tick();
    assert.deepEqual(seen.settled, [], `settled early on ${JSON.stringify(value)}`);
    bridge.reply.fire(calls[0].id, true, '{"skills":[]}', bridge.document);
    bridge.reply.fire(calls[0].id, false, '"twice"', bridge.document);
    await tick();
    assert.deepEqual(seen.settled, [['resolved', { skills: [] }]], JSON.stringify(value));
  }
});

test('concurrent calls each settle with their own answer, in any order', async () => {
  const { api, bridge, calls } = page((call) => (call.args.i % 3 === 0 ? { now: true, ok: true, json: String(call.args.i) } : { now: false }));
  const seen = Array.from({ length: 30 }, (_, i) => watch(api.invoke('echo', { i })));
  await tick();
  for (const call of [...calls].reverse()) {
    if (call.args.i % 3 !== 0) bridge.reply.fire(call.id, call.args.i % 2 === 0, String(call.args.i), bridge.document);
  }
  await tick();
  seen.forEach((s, i) => {
    const expected = i % 3 === 0 || i % 2 === 0 ? 'resolved' : 'rejected';
    assert.deepEqual(s.settled, [[expected, i]], `call ${i}`);
  });
});

test('a document names itself first and takes only its own answers and events', async () => {
  const earlier = page(() => ({ now: false }));
  const { api, event, bridge, calls } = page((call) => (call.name === 'plugin:event|listen' ? { now: true, ok: true, json: '5' } : { now: false }));
  assert.match(bridge.document, /^[0-9a-f]{32}$/);
  assert.notEqual(bridge.document, earlier.bridge.document);
  const seen = watch(api.invoke('echo', { i: 1 }));
  const heard = [];
  await event.listen('tick', (e) => heard.push(e.payload));
  const handler = calls[1].args.handler;
  // What belongs to an earlier document (or to none) reaches this one first and is ignored.
  for (const other of [earlier.bridge.document, undefined, '']) {
    bridge.reply.fire(calls[0].id, true, '"the earlier page\'s output"', other);
    bridge.event.fire('tick', '"old"', JSON.stringify([[5, handler]]), other);
  }
  await tick();
  assert.deepEqual([seen.settled, heard], [[], []]);
  bridge.reply.fire(calls[0].id, true, '"mine"', bridge.document);
  bridge.event.fire('tick', '"new"', JSON.stringify([[5, handler]]), bridge.document);
  await tick();
  assert.deepEqual([seen.settled, heard], [[['resolved', 'mine']], ['new']]);
});

test('the interface started reaches the window once the channel is up, named by its document', () => {
  const cases = [
    { name: 'channel up first', channelLater: false },
    { name: 'said before the channel is up', channelLater: true },
  ];
  for (const c of cases) {
    const { api, bridge, started, openChannel } = page(() => ({ now: false }), { channelLater: c.channelLater });
    api.interfaceStarted();
    if (c.channelLater) {
      assert.deepEqual(started, [], c.name);
      openChannel();
    }
    assert.deepEqual(started, [bridge.document], c.name);
    assert.match(bridge.document, /^[0-9a-f]{32}$/, c.name);
  }
});
