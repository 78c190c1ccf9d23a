// The service on a full file system: a write is answered only once it is stored, a write that
// could not be stored is answered 500 and is gone for good, reads go on, and writing works again
// as soon as there is room. Needs a small tmpfs of its own (root, `unshare -m`); skipped without.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';

const driver = path.join(import.meta.dirname, 'fixtures', 'full-disk-run.mjs');

function canMount() {
  if (process.getuid?.() !== 0) return false;
  return spawnSync('unshare', ['-m', 'true']).status === 0;
}

test(
  'on a full disk no write answered 500 is kept, reads go on, and writes work once room is freed',
  { skip: !canMount() && 'needs root and unshare -m' },
  () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvanta-full-'));
    try {
      const run = spawnSync(
        'unshare',
        [
          '-m',
          'sh',
          '-c',
          'mount -t tmpfs -o size=8m tmpfs "$1" && exec "$2" "$3" "$1"',
          'sh',
          dir,
          process.execPath,
          driver,
        ],
        { encoding: 'utf8', timeout: 120000, cwd: path.join(import.meta.dirname, '..') },
      );
      assert.equal(run.status, 0, run.stderr);
      const { answered, reads, afterStatus, readAfter, stored, errors } = JSON.parse(run.stdout);
      const refused = answered.filter((a) => a.status === 500).map((a) => a.title);
      const kept = answered.filter((a) => a.status === 201).map((a) => a.title);
      assert.deepEqual(
        answered.filter((a) => a.status !== 201 && a.status !== 500),
        [],
        'a write is either stored or refused',
      );
      assert.ok(refused.length > 0, 'the disk never filled up');
      assert.deepEqual(
        refused.filter((t) => stored.includes(t)),
        [],
        'writes answered 500 were stored later',
      );
      assert.deepEqual(
        kept.filter((t) => !stored.includes(t)),
        [],
        'answered writes were lost',
      );
      assert.deepEqual(
        reads.filter((r) => r.status !== 200),
        [],
        'reads failed on the full disk',
      );
      assert.deepEqual([afterStatus, readAfter], [201, 200], 'no recovery once room was freed');
      assert.ok(stored.includes('after'));
      assert.ok(
        errors.some((line) => line.includes('could not save changes')),
        errors.join('\n'),
      );
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  },
);
