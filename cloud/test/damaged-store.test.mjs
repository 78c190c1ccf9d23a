// A damaged database or write-ahead log stops the service at start with a clear message instead
// of SQLite dropping what it cannot read back; the files are left as they were.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer } from '../src/server.mjs';
import { signedIn } from './helpers.mjs';

const dirs = [];
after(() => {
  for (const dir of dirs) fs.rmSync(dir, { recursive: true, force: true });
});
const tempDir = () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvanta-damaged-'));
  dirs.push(dir);
  return dir;
};

// A database whose last tasks live only in its log: the files are copied while the service runs.
async function storeWithLog() {
  const file = path.join(tempDir(), 'cloud.sqlite3');
  const svc = await startServer({ port: 0, database: file });
  const client = await signedIn(svc.url, 'log@example.com');
  for (let i = 0; i < 6; i += 1) assert.equal((await client.post('/tasks', { title: `task ${i}` })).status, 201);
  const copy = path.join(tempDir(), 'cloud.sqlite3');
  fs.copyFileSync(file, copy);
  fs.copyFileSync(`${file}-wal`, `${copy}-wal`);
  await svc.close();
  return copy;
}

const pageSizeOf = (wal) => wal.readUInt32BE(8);
const frameOffset = (wal, n) => 32 + (n - 1) * (24 + pageSizeOf(wal));
const frames = (wal) => Math.floor((wal.length - 32) / (24 + pageSizeOf(wal)));

const cases = [
  ['an intact log', () => {}, null],
  [
    'a log with a frame left over from an earlier log (other salts)',
    (wal) => {
      const tail = Buffer.from(wal.subarray(frameOffset(wal, 1), frameOffset(wal, 2)));
      tail.writeUInt32BE((tail.readUInt32BE(8) + 1) >>> 0, 8);
      return Buffer.concat([wal, tail]);
    },
    null,
  ],
  [
    'a flipped byte in a frame before the last commit',
    (wal) => {
      wal[frameOffset(wal, Math.max(1, frames(wal) - 3)) + 24 + 100] ^= 0xff;
    },
    /the database log .*cloud\.sqlite3-wal is damaged: frame \d+ is damaged and a transaction saved after it would be lost; the service does not start/,
  ],
  [
    'a damaged log header',
    (wal) => {
      wal[18] ^= 0x01;
    },
    /the database log .*-wal is damaged: its header is damaged/,
  ],
];

for (const [name, damage, refusal] of cases) {
  test(`start on ${name}`, async () => {
    const file = await storeWithLog();
    let wal = fs.readFileSync(`${file}-wal`);
    wal = damage(wal) ?? wal;
    fs.writeFileSync(`${file}-wal`, wal);
    if (refusal) {
      await assert.rejects(startServer({ port: 0, database: file }), refusal);
      assert.ok(fs.readFileSync(`${file}-wal`).equals(wal), 'the log was changed');
      return;
    }
    const svc = await startServer({ port: 0, database: file });
    const titles = [...svc.store.tasks.values()].map((t) => t.title).sort();
    await svc.close();
    assert.deepEqual(titles, ['task 0', 'task 1', 'task 2', 'task 3', 'task 4', 'task 5']);
  });
}

test('start on a damaged database file', async () => {
  const file = await storeWithLog();
  // Closing once folds the log into the file; then one of its pages is overwritten.
  const svc = await startServer({ port: 0, database: file });
  await svc.close();
  assert.ok(!fs.existsSync(`${file}-wal`) || fs.statSync(`${file}-wal`).size === 0);
  const db = fs.readFileSync(file);
  const pageSize = db.readUInt16BE(16) === 1 ? 65536 : db.readUInt16BE(16);
  const pages = db.length / pageSize;
  assert.ok(pages >= 3);
  for (let p = 2; p < pages; p += 1) db.fill(0xa5, p * pageSize, p * pageSize + 64);
  fs.writeFileSync(file, db);
  await assert.rejects(
    startServer({ port: 0, database: file }),
    /the database .*cloud\.sqlite3 is damaged: .*; the service does not start/,
  );
});
