// Opens the service's database: creates its folder (owner only), refuses a damaged database or
// write-ahead log (SQLite would drop what it cannot read back), takes the file for this process
// alone, switches to write-ahead logging and migrates the schema.
import fs from 'node:fs';
import path from 'node:path';
import { randomBytes } from 'node:crypto';
import Database from 'better-sqlite3';
import { MEMORY } from './path.mjs';
import { migrate } from './migrations.mjs';
import { walDamage } from './wal-check.mjs';

export class DatabaseInUseError extends Error {}
export class DamagedDatabaseError extends Error {}

const KEEP_AND_MOVE = (file) =>
  `the service does not start, so that nothing saved in it is dropped; keep a copy of ${file} and ` +
  `${file}-wal, then restore a backup or move them aside to start over`;

function readLog(file) {
  try {
    return fs.readFileSync(`${file}-wal`);
  } catch (err) {
    if (err.code === 'ENOENT') return null;
    throw err;
  }
}

export function openDatabase(file) {
  if (file !== MEMORY) {
    fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
    const log = readLog(file);
    const damage = log && walDamage(log);
    if (damage) throw new Error(`the database log ${file}-wal is damaged: ${damage}; ${KEEP_AND_MOVE(file)}`);
  }
  const db = new Database(file, { timeout: 0 });
  try {
    if (file !== MEMORY) {
      // One service per file: the exclusive lock is taken by the first write below and held
      // until the connection closes, so a second service fails here instead of sharing.
      db.pragma('locking_mode = EXCLUSIVE');
      db.pragma('journal_mode = WAL');
      // In WAL mode a commit survives a crash of the process once it returns.
      db.pragma('synchronous = NORMAL');
      db.exec('BEGIN IMMEDIATE; COMMIT');
      fs.chmodSync(file, 0o600);
      const check = db.pragma('quick_check(1)', { simple: true });
      if (check !== 'ok')
        throw new DamagedDatabaseError(`the database ${file} is damaged: ${check}; ${KEEP_AND_MOVE(file)}`);
    }
    migrate(db);
  } catch (err) {
    db.close();
    if (err instanceof DamagedDatabaseError) throw err;
    if (err?.code === 'SQLITE_BUSY') {
      throw new DatabaseInUseError(`the database ${file} is in use by another running norvanta-cloud service`);
    }
    if (err?.code === 'SQLITE_CORRUPT') {
      throw new DamagedDatabaseError(`the database ${file} is damaged: ${err.message}; ${KEEP_AND_MOVE(file)}`);
    }
    if (err?.code === 'SQLITE_NOTADB') {
      throw new Error(`the file ${file} is not a norvanta-cloud database (${err.message})`);
    }
    throw err;
  }
  return db;
}

// The key that signs CSRF tokens and file links, made once per database.
export function serviceSecret(db) {
  const row = db.prepare("SELECT value FROM service WHERE name = 'secret'").get();
  if (row) return Buffer.from(row.value);
  const secret = randomBytes(32);
  db.prepare("INSERT INTO service (name, value) VALUES ('secret', ?)").run(secret);
  return secret;
}
