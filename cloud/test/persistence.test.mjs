import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import Database from 'better-sqlite3';
import WebSocket from 'ws';
import { startServer } from '../src/server.mjs';
import { createStore } from '../src/store/store.mjs';
import { Tracker } from '../src/db/persistent-store.mjs';
import { Binding } from '../src/db/collections.mjs';
import { migrate, SCHEMA_VERSION } from '../src/db/migrations.mjs';
import { encodeValue, decodeValue, sameAsStored } from '../src/db/codec.mjs';
import { databasePath, uploadsDirectory } from '../src/db/path.mjs';
import { hashPassword } from '../src/security/passwords.mjs';
import { Client, control, signedIn, PASSWORD } from './helpers.mjs';

const tempDirs = [];
after(() => {
  for (const dir of tempDirs) fs.rmSync(dir, { recursive: true, force: true });
});

function tempFile() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvanta-cloud-'));
  tempDirs.push(dir);
  return path.join(dir, 'cloud.sqlite3');
}

async function uploadFile(base, client, bytes) {
  const form = new FormData();
  form.append('file', new Blob([Buffer.from(bytes)], { type: 'image/png' }), 'a.png');
  const res = await fetch(`${base}/api/v1/uploads/store`, {
    method: 'POST',
    body: form,
    headers: { cookie: client.cookieHeader() },
  });
  assert.equal(res.status, 200);
  return (await res.json()).file_path;
}

test('a restart keeps accounts, sessions, records changed in place and uploaded files', async () => {
  const file = tempFile();
  let svc = await startServer({ port: 0, database: file });
  const client = await signedIn(svc.url, 'keep@example.com');
  const task = (await client.post('/tasks', { title: 'Write report', steps: [{ title: 'Outline' }] })).json;
  assert.equal((await client.post(`/tasks/${task.id}/steps`, { title: 'Draft' })).status, 201);
  assert.equal((await client.patch('/settings/preferences', { focus_duration_minutes: 45 })).status, 200);
  const filePath = await uploadFile(svc.url, client, [1, 2, 3]);
  await svc.close();

  svc = await startServer({ port: 0, database: file });
  try {
    // The old session cookie and CSRF token still work: both are kept with the data.
    client.base = svc.url;
    assert.equal((await client.get('/auth/me')).json.email, 'keep@example.com');
    const read = (await client.get(`/tasks/${task.id}`)).json;
    assert.deepEqual(
      read.steps.map((s) => s.title),
      ['Outline', 'Draft'],
    );
    assert.equal((await client.get('/settings')).json.settings.focus_duration_minutes, 45);
    assert.equal((await client.patch(`/tasks/${task.id}`, { title: 'Write the report' })).status, 200);
    const link = (await client.get(`/uploads/presign?file_path=${encodeURIComponent(filePath)}`)).json.url;
    assert.deepEqual([...new Uint8Array(await (await fetch(link)).arrayBuffer())], [1, 2, 3]);
    const again = new Client(svc.url);
    assert.equal((await again.post('/auth/login', { email: 'keep@example.com', password: PASSWORD })).status, 200);
  } finally {
    await svc.close();
  }
});

test('account deletion and reset remove the data and the uploaded files', async () => {
  const file = tempFile();
  let svc = await startServer({ port: 0, database: file });
  const leaving = await signedIn(svc.url, 'leaving@example.com');
  await uploadFile(svc.url, leaving, [8]);
  assert.equal((await leaving.delete('/settings/account')).status, 200);
  assert.deepEqual(fs.readdirSync(uploadsDirectory(file)), [], 'a deleted account leaves no files behind');
  const client = await signedIn(svc.url, 'gone@example.com');
  await uploadFile(svc.url, client, [9]);
  await control(svc.url, 'POST', '/seed', { users: [{ email: 'seeded@example.com', password: PASSWORD }] });
  assert.equal((await client.post('/crisis/log?resource_clicked=hotline')).status, 204);
  assert.equal(svc.store.crisisLog.length, 1);
  assert.equal(fs.readdirSync(uploadsDirectory(file)).length, 1);
  assert.equal((await control(svc.url, 'POST', '/reset')).status, 204);
  assert.deepEqual(fs.readdirSync(uploadsDirectory(file)), []);
  await svc.close();

  svc = await startServer({ port: 0, database: file });
  try {
    const login = await new Client(svc.url).post('/auth/login', { email: 'seeded@example.com', password: PASSWORD });
    assert.equal(login.status, 401);
    assert.equal(svc.store.users.size, 0);
    assert.deepEqual(svc.store.crisisLog, []);
  } finally {
    await svc.close();
  }
  const db = new Database(file, { readonly: true });
  for (const { name } of db.prepare('SELECT name FROM collections').all()) {
    assert.equal(db.prepare(`SELECT count(*) AS n FROM "c_${name}"`).get().n, 0, name);
  }
  db.close();
});

test('collections added to the store later are kept without further code', async () => {
  const file = tempFile();
  let store = createStore({}, { database: file });
  const tracker = new Tracker();
  store.persistence.track(tracker, () => {
    // As a new feature would: a map of its own, made lazily, and a list.
    store.gadgets ??= new Map();
    store.gadgets.set('g1', { parts: [], seen: new Set(['a']), at: new Date(0), bytes: Buffer.from('hi') });
    store.gadgetLog ??= [];
    store.gadgetLog.push({ n: 1 });
  });
  store.persistence.commit(tracker);
  const later = new Tracker();
  store.persistence.track(later, () => {
    store.gadgets.get('g1').parts.push('wheel');
  });
  store.persistence.commit(later);
  // Work outside any request (a timer) is saved on the next turn of the event loop.
  store.gadgets.get('g1').parts.push('bell');
  await new Promise((resolve) => setImmediate(resolve));
  store.persistence.close();

  store = createStore({}, { database: file });
  try {
    const gadget = store.gadgets.get('g1');
    assert.deepEqual(gadget.parts, ['wheel', 'bell']);
    assert.deepEqual([...gadget.seen], ['a']);
    assert.equal(gadget.at.getTime(), 0);
    assert.equal(gadget.bytes.toString(), 'hi');
    assert.deepEqual(store.gadgetLog, [{ n: 1 }]);
  } finally {
    store.persistence.close();
  }
});

test('stored values keep their types', () => {
  const cases = [
    ['plain', { a: 1, b: 'x', c: [true, null], d: { e: 2.5 } }],
    [
      'map with object keys and nested maps',
      new Map([
        ['u1', new Map([['first_task', '2026-01-01T00:00:00.000Z']])],
        [2, 'two'],
      ]),
    ],
    ['set', new Set(['a', 3])],
    ['date', new Date('2026-03-01T10:00:00Z')],
    ['buffer', Buffer.from([0, 255, 7])],
    ['bytes', new Uint8Array([1, 2])],
    ['undefined in a list', [1, undefined, 3]],
    ['odd numbers', [NaN, Infinity, -Infinity, 10n]],
    ['an object that looks like a tag', { $type: 'Map', value: [['k', 'v']] }],
  ];
  for (const [name, value] of cases) {
    assert.deepEqual(decodeValue(encodeValue(value)), value, name);
    assert.equal(encodeValue(decodeValue(encodeValue(value))), encodeValue(value), `${name}: stable text`);
  }
  assert.deepEqual(
    decodeValue(encodeValue({ a: undefined, b: 1 })),
    { b: 1 },
    'undefined properties are left out as in JSON',
  );
});

test('unchanged records are told apart from changed ones exactly as their text would', () => {
  const base = () => ({
    id: 't1',
    n: 0,
    steps: [{ title: 'a', done: false }],
    tags: new Set(['x']),
    at: new Date(5),
    raw: Buffer.from('ab'),
    m: new Map([['k', 1]]),
  });
  const changes = [
    ['nothing', () => {}],
    ['a field', (r) => (r.n = 1)],
    ['a nested push', (r) => r.steps.push({ title: 'b' })],
    ['a nested field', (r) => (r.steps[0].done = true)],
    ['a new field', (r) => (r.extra = null)],
    ['a field set to undefined', (r) => (r.extra = undefined)],
    ['a field removed', (r) => delete r.n],
    [
      'fields reordered',
      (r) => {
        const n = r.n;
        delete r.n;
        r.n = n;
      },
    ],
    ['a set member', (r) => r.tags.add('y')],
    ['a date', (r) => r.at.setTime(6)],
    ['a byte', (r) => (r.raw[0] = 0)],
    ['a map entry', (r) => r.m.set('k', 2)],
    ['a number to NaN', (r) => (r.n = NaN)],
    ['a number to -0', (r) => (r.n = -0)],
  ];
  for (const [name, change] of changes) {
    const record = base();
    const stored = decodeValue(encodeValue(record));
    change(record);
    assert.equal(sameAsStored(record, stored), encodeValue(record) === encodeValue(stored), name);
  }
});

test('the database file: from the environment, else under the data home', () => {
  const cases = [
    [{ NORVANTA_CLOUD_DB: ':memory:' }, ':memory:'],
    [{ NORVANTA_CLOUD_DB: '/srv/x.db', XDG_DATA_HOME: '/d' }, '/srv/x.db'],
    [{ XDG_DATA_HOME: '/d' }, '/d/norvanta/cloud.sqlite3'],
    [{ XDG_DATA_HOME: 'relative' }, '/home/u/.local/share/norvanta/cloud.sqlite3'],
    [{ NORVANTA_CLOUD_DB: '' }, '/home/u/.local/share/norvanta/cloud.sqlite3'],
  ];
  for (const [env, expected] of cases) assert.equal(databasePath(env, '/home/u'), expected, JSON.stringify(env));
  assert.equal(uploadsDirectory('/d/norvanta/cloud.sqlite3'), '/d/norvanta/cloud-uploads');
});

test('a second service on the same file refuses to start; the first keeps it', async () => {
  const file = tempFile();
  const first = await startServer({ port: 0, database: file });
  try {
    await assert.rejects(startServer({ port: 0, database: file }), /in use by another running norvanta-cloud service/);
    const child = spawn(process.execPath, ['src/main.mjs'], {
      env: { ...process.env, NORVANTA_CLOUD_DB: file, NORVANTA_CLOUD_PORT: '0' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    const code = await new Promise((resolve) => child.on('exit', resolve));
    assert.equal(code, 1);
    assert.match(stderr, /cannot start: the database .* is in use by another running norvanta-cloud service/);
    const client = await signedIn(first.url, 'first@example.com');
    assert.equal((await client.get('/auth/me')).status, 200);
  } finally {
    await first.close();
  }
  const second = await startServer({ port: 0, database: file });
  await second.close();
});

test('a kill during a burst of writes loses none that were answered', async () => {
  const file = tempFile();
  const child = spawn(process.execPath, ['test/fixtures/service-on-file.mjs', file], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    child.stdout.once('data', (d) => resolve(String(d).trim()));
    child.once('exit', (code) => reject(new Error(`service exited with ${code}`)));
  });
  const client = await signedIn(url, 'burst@example.com');
  await client.get('/auth/csrf');
  const answered = [];
  let killed = false;
  const writer = async (w) => {
    for (let i = 0; !killed; i += 1) {
      try {
        const res = await client.post('/tasks', { title: `t${w}-${i}`, steps: [{ title: 's' }] });
        if (res.status === 201) answered.push(res.json.id);
      } catch {
        return; // the connection died with the service
      }
    }
  };
  const writers = Array.from({ length: 8 }, (_, w) => writer(w));
  while (answered.length < 300) await new Promise((r) => setTimeout(r, 5));
  child.kill('SIGKILL');
  killed = true;
  await Promise.all(writers);
  await new Promise((resolve) =>
    child.exitCode !== null || child.signalCode !== null ? resolve() : child.once('exit', resolve),
  );

  const svc = await startServer({ port: 0, database: file });
  try {
    const missing = answered.filter((id) => !svc.store.tasks.has(id));
    assert.deepEqual(missing, []);
    for (const id of answered) assert.equal(svc.store.tasks.get(id).steps.length, 1);
  } finally {
    await svc.close();
  }
});

test('a database from an older schema version is migrated; a newer one is refused', async () => {
  const file = tempFile();
  // A version 1 database as the first release wrote it: accounts, no service key yet.
  const old = new Database(file);
  migrate(old, 1);
  old.exec('CREATE TABLE "c_users" (key TEXT PRIMARY KEY, value TEXT NOT NULL) STRICT');
  old.prepare("INSERT INTO collections (name, kind) VALUES ('users', 'map')").run();
  const user = {
    id: 'usr_old',
    email: 'old@example.com',
    email_key: 'old@example.com',
    display_name: 'Old',
    avatar_url: null,
    password_hash: await hashPassword(PASSWORD),
    email_verified: true,
    created_at: '2026-01-01T00:00:00.000Z',
    onboarding_completed: true,
    failed_logins: 0,
    locked_until: 0,
  };
  old.prepare('INSERT INTO "c_users" (key, value) VALUES (?, ?)').run(encodeValue(user.id), encodeValue(user));
  assert.equal(old.pragma('user_version', { simple: true }), 1);
  old.close();

  const svc = await startServer({ port: 0, database: file });
  try {
    const login = await new Client(svc.url).post('/auth/login', { email: 'old@example.com', password: PASSWORD });
    assert.equal(login.status, 200, login.text);
  } finally {
    await svc.close();
  }
  const db = new Database(file);
  assert.equal(db.pragma('user_version', { simple: true }), SCHEMA_VERSION);
  assert.equal(db.prepare('SELECT count(*) AS n FROM service').get().n, 1);
  db.pragma(`user_version = ${SCHEMA_VERSION + 1}`);
  db.close();
  await assert.rejects(startServer({ port: 0, database: file }), /newer than this service's/);
  const junk = tempFile();
  fs.writeFileSync(junk, 'not a database at all, just some text that is long enough to be a header');
  await assert.rejects(startServer({ port: 0, database: junk }), /is not a norvanta-cloud database/);
});

test('what a socket changes on a record it read earlier is saved before its answer', async () => {
  const file = tempFile();
  let svc = await startServer({ port: 0, database: file });
  const client = await signedIn(svc.url, 'socket@example.com');
  const session = (await client.post('/companion/sessions', { mode: 'interactive', source_page: 'today' })).json;
  const ws = new WebSocket(svc.url.replace('http:', 'ws:') + '/api/v1/companion/ws', {
    headers: { cookie: client.cookieHeader() },
  });
  const events = [];
  const next = (event) =>
    new Promise((resolve) => {
      const check = () => (events.some((m) => m.event === event) ? resolve() : setTimeout(check, 5));
      check();
    });
  ws.on('message', (data) => events.push(JSON.parse(data.toString())));
  await next('ready');
  ws.send(JSON.stringify({ type: 'session_init', session_id: session.id }));
  await next('status');
  ws.send(JSON.stringify({ type: 'mode_change', mode: 'record_only' }));
  await new Promise((resolve) => {
    const check = () => (events.some((m) => m.phase === 'mode_changed') ? resolve() : setTimeout(check, 5));
    check();
  });
  ws.send(JSON.stringify({ type: 'note', content: 'remember the milk' }));
  ws.send(JSON.stringify({ type: 'bogus' }));
  await next('error');
  ws.terminate();
  await svc.close();

  svc = await startServer({ port: 0, database: file });
  try {
    client.base = svc.url;
    const bundle = (await client.get(`/companion/sessions/${session.id}`)).json;
    assert.equal(JSON.stringify(bundle).includes('record_only'), true);
    assert.equal(JSON.stringify(bundle).includes('remember the milk'), true);
  } finally {
    await svc.close();
  }
});

test('when saving fails no reply claims success', async () => {
  const svc = await startServer({ port: 0 });
  const errors = [];
  const originalError = console.error;
  try {
    const client = await signedIn(svc.url, 'full@example.com');
    await client.get('/auth/csrf');
    const kept = await client.post('/tasks', { title: 'kept' });
    // The database refuses every write, as a full disk does.
    const { apply } = Binding.prototype;
    Binding.prototype.apply = () => {
      throw new Error('disk full');
    };
    console.error = (line) => errors.push(line);
    const res = await client.post('/tasks', { title: 'lost' });
    assert.deepEqual([res.status, res.json.detail], [500, 'internal_error']);
    const renamed = await client.patch(`/tasks/${kept.json.id}`, { title: 'renamed' });
    assert.equal(renamed.status, 500);
    // The control API writes its reply itself: the connection is dropped instead.
    await assert.rejects(
      control(svc.url, 'POST', '/seed', { users: [{ email: 'x@example.com', password: PASSWORD }] }),
    );
    // Reads touch nothing that waits to be saved, so they go on.
    assert.equal((await client.get('/tasks')).status, 200);
    Binding.prototype.apply = apply;
    assert.equal((await client.get('/auth/me')).status, 200);
    // What was refused is gone, and stays gone once writing works again.
    await client.post('/tasks', { title: 'later' });
    const stored = [...svc.store.tasks.values()].map((t) => t.title).sort();
    assert.deepEqual(stored, ['kept', 'later']);
  } finally {
    console.error = originalError;
    await svc.close();
  }
  assert.ok(errors.some((line) => line.includes('could not save changes') && line.includes('disk full')));
});
