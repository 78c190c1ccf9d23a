// Opens the service's database: creates its folder (owner only), takes the file for this
// process alone, switches to write-ahead logging and migrates the schema.
import fs from 'node:fs';
import path from 'node:path';
import { randomBytes } from 'node:crypto';
import Database from 'better-sqlite3';
import { MEMORY } from './path.mjs';
import { migrate } from './migrations.mjs';

export class DatabaseInUseError extends Error {}

export function openDatabase(file) {
  if (file !== MEMORY) fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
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
    }
    migrate(db);
  } catch (err) {
    db.close();
    if (err?.code === 'SQLITE_BUSY') {
      throw new DatabaseInUseError(`the database ${file} is in use by another running norvanta-cloud service`);
    }
    if (err?.code === 'SQLITE_NOTADB' || err?.code === 'SQLITE_CORRUPT') {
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
