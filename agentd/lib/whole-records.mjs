// The whole of records whose list entry was bounded (bounded.mjs): one file per record, named by its
// id, in a folder of the list's own, so the list stays small to read and write while nothing of a
// request is lost. Only an id of letters, digits, "_" and "-" names a file (never a path); an entry
// of a hand-edited list with another id has no whole record apart (its entry is all there is).
import fs from 'node:fs';
import path from 'node:path';
import { isPlainObject, readJsonFile, writeJsonAtomic } from './home.mjs';

const FILE_ID = /^[A-Za-z0-9_-]{1,128}$/;

export class WholeRecords {
  constructor(dir) {
    this.dir = dir;
  }

  fileOf(id) {
    return typeof id === 'string' && FILE_ID.test(id) ? path.join(this.dir, `${id}.json`) : null;
  }

  /** Keeps `parts` (members of the record, whole) for `id`, over what was kept before. */
  keep(id, parts) {
    const file = this.fileOf(id);
    if (!file) return false;
    writeJsonAtomic(file, { ...this.read(id), ...parts });
    return true;
  }

  /** The whole members kept for `id`, or {} when none are. */
  read(id) {
    const file = this.fileOf(id);
    if (!file) return {};
    const parts = readJsonFile(file, {});
    return isPlainObject(parts) ? parts : {};
  }

  drop(id) {
    const file = this.fileOf(id);
    if (!file) return;
    try {
      fs.unlinkSync(file);
    } catch {
      /* never kept, or gone */
    }
  }
}
