// Uploaded files: on disk beside the database, one file per upload named by its id (in memory
// for a database in memory). Each file is written whole before the record naming it is saved.
import fs from 'node:fs';
import path from 'node:path';
import { MEMORY, uploadsDirectory } from './path.mjs';

const ID = /^[A-Za-z0-9_]+$/;

function checkId(id) {
  if (typeof id !== 'string' || !ID.test(id)) throw new Error(`invalid upload id: ${String(id).slice(0, 40)}`);
  return id;
}

function memoryFiles() {
  const blobs = new Map();
  return {
    write: (id, data) => void blobs.set(checkId(id), Buffer.from(data)),
    read: (id) => blobs.get(id) ?? null,
    remove: (id) => void blobs.delete(id),
    clear: () => blobs.clear(),
    sweep: () => {},
  };
}

function diskFiles(dir) {
  const fileOf = (id) => path.join(dir, checkId(id));
  return {
    write(id, data) {
      const file = fileOf(id);
      fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
      const temp = `${file}.partial`;
      const fd = fs.openSync(temp, 'w', 0o600);
      try {
        fs.writeSync(fd, data);
        fs.fsyncSync(fd);
      } finally {
        fs.closeSync(fd);
      }
      fs.renameSync(temp, file);
    },
    read(id) {
      if (typeof id !== 'string' || !ID.test(id)) return null;
      try {
        return fs.readFileSync(fileOf(id));
      } catch (err) {
        if (err.code === 'ENOENT') return null;
        throw err;
      }
    },
    remove(id) {
      if (typeof id === 'string' && ID.test(id)) fs.rmSync(fileOf(id), { force: true });
    },
    clear() {
      for (const name of listDir(dir)) fs.rmSync(path.join(dir, name), { force: true });
    },
    // Drops files no upload names (left by a stop between writing a file and saving its record).
    sweep(liveIds) {
      for (const name of listDir(dir)) if (!liveIds.has(name)) fs.rmSync(path.join(dir, name), { force: true });
    },
  };
}

function listDir(dir) {
  try {
    return fs.readdirSync(dir);
  } catch (err) {
    if (err.code === 'ENOENT') return [];
    throw err;
  }
}

export function createFileStore(databaseFile) {
  return databaseFile === MEMORY ? memoryFiles() : diskFiles(uploadsDirectory(databaseFile));
}
