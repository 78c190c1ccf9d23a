// One persisted collection of the store (a Map, a Set or a list) bound to its table. A binding
// keeps, for every entry, the value as last written (read back from its text); `changes`
// compares the entries it is asked about with those and returns rows only for the ones that
// differ, so records changed in place are written without the code that changed them saying so.
import { encodeValue, decodeValue, sameAsStored } from './codec.mjs';
import { tableOf } from './migrations.mjs';

export function kindOf(value) {
  if (value instanceof Map) return 'map';
  if (value instanceof Set) return 'set';
  if (Array.isArray(value)) return 'list';
  return null;
}

const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

const copyOf = (value) => decodeValue(encodeValue(value));

function isRecord(value) {
  return value !== null && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype;
}

// Puts `saved`'s fields into `record` in place of its own.
function restoreRecord(record, saved) {
  for (const key of Object.keys(record)) delete record[key];
  Object.assign(record, saved);
}

// A Map that reports every entry it hands out (get and iteration) and every entry it changes.
class TrackedMap extends Map {
  #binding = null;

  attach(binding) {
    this.#binding = binding;
  }

  get(key) {
    const value = super.get(key);
    if (value !== null && typeof value === 'object') this.#binding?.touch(key);
    return value;
  }

  set(key, value) {
    super.set(key, value);
    this.#binding?.touch(key);
    return this;
  }

  delete(key) {
    const had = super.delete(key);
    if (had) this.#binding?.touch(key);
    return had;
  }

  clear() {
    for (const key of super.keys()) this.#binding?.touch(key);
    super.clear();
  }

  *entries() {
    for (const entry of super.entries()) {
      if (entry[1] !== null && typeof entry[1] === 'object') this.#binding?.touch(entry[0]);
      yield entry;
    }
  }

  *values() {
    for (const [key, value] of super.entries()) {
      if (value !== null && typeof value === 'object') this.#binding?.touch(key);
      yield value;
    }
  }

  [Symbol.iterator]() {
    return this.entries();
  }

  forEach(fn, thisArg) {
    for (const [key, value] of this.entries()) fn.call(thisArg, value, key, this);
  }

  // Reads without reporting (for writing rows).
  peek(key) {
    return super.get(key);
  }

  hasKey(key) {
    return super.has(key);
  }
}

export class Binding {
  constructor(db, name, kind, onTouch) {
    if (!NAME.test(name)) throw new Error(`cannot persist store.${name}: collection names must be identifiers`);
    this.name = name;
    this.kind = kind;
    this.onTouch = onTouch;
    const table = `"${tableOf(name)}"`;
    this.table = table;
    this.upsert = db.prepare(
      `INSERT INTO ${table} (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value`,
    );
    this.remove = db.prepare(`DELETE FROM ${table} WHERE key = ?`);
    this.removeAll = db.prepare(`DELETE FROM ${table}`);
    this.select = db.prepare(`SELECT key, value FROM ${table}`);
    // Map: key -> value as written. List: index -> value as written. Set: member text -> true.
    this.written = new Map();
    this.cleared = false;
    this.container = null;
  }

  touch(key) {
    this.onTouch(this, key);
  }

  // Fills the container from the table.
  load() {
    const rows = this.select.all();
    this.written.clear();
    this.cleared = false;
    if (this.kind === 'map') {
      const map = new TrackedMap();
      for (const row of rows) {
        const key = decodeValue(row.key);
        map.set(key, decodeValue(row.value));
        this.written.set(key, decodeValue(row.value));
      }
      map.attach(this);
      this.container = map;
    } else if (this.kind === 'set') {
      this.container = new Set(rows.map((row) => decodeValue(row.value)));
      for (const row of rows) this.written.set(row.key, true);
    } else {
      rows.sort((a, b) => Number(a.key) - Number(b.key));
      this.container = rows.map((row) => decodeValue(row.value));
      rows.forEach((row, i) => this.written.set(i, decodeValue(row.value)));
    }
    return this.container;
  }

  // Takes `value`'s entries as the collection's whole content; the table is emptied at the
  // next commit and every entry written.
  replace(value) {
    this.cleared = true;
    if (this.kind === 'map') {
      const map = new TrackedMap();
      for (const [key, item] of value) Map.prototype.set.call(map, key, item);
      map.attach(this);
      this.container = map;
      for (const key of value.keys()) this.touch(key);
    } else {
      this.container = value;
    }
    return this.container;
  }

  // The rows to write for the entries named by `keys` (all entries of a Set or list).
  changes(keys) {
    const ops = { clear: this.cleared, upserts: [], deletes: [], written: [] };
    const written = this.cleared ? new Map() : this.written;
    if (this.kind === 'map') {
      const map = this.container;
      const all = this.cleared ? map.keys() : keys;
      for (const key of all) {
        if (map.hasKey(key)) {
          const value = map.peek(key);
          if (written.has(key) && sameAsStored(value, written.get(key))) continue;
          const text = encodeValue(value);
          ops.upserts.push([encodeValue(key), text]);
          ops.written.push([key, text]);
        } else if (written.has(key)) {
          ops.deletes.push(encodeValue(key));
          ops.written.push([key, undefined]);
        }
      }
    } else if (this.kind === 'set') {
      const now = new Set();
      for (const member of this.container) now.add(encodeValue(member));
      for (const text of now) {
        if (!written.has(text)) {
          ops.upserts.push([text, text]);
          ops.written.push([text, true]);
        }
      }
      for (const text of written.keys()) {
        if (!now.has(text)) {
          ops.deletes.push(text);
          ops.written.push([text, undefined]);
        }
      }
    } else {
      const list = this.container;
      for (let i = 0; i < list.length; i += 1) {
        if (written.has(i) && sameAsStored(list[i], written.get(i))) continue;
        const text = encodeValue(list[i]);
        ops.upserts.push([String(i), text]);
        ops.written.push([i, text]);
      }
      for (const i of written.keys()) {
        if (i >= list.length) {
          ops.deletes.push(String(i));
          ops.written.push([i, undefined]);
        }
      }
    }
    return ops;
  }

  // Runs inside the commit's transaction.
  apply(ops) {
    if (ops.clear) this.removeAll.run();
    for (const key of ops.deletes) this.remove.run(key);
    for (const [key, text] of ops.upserts) this.upsert.run(key, text);
  }

  // After the transaction failed: the entries `ops` would have written return to what the
  // table holds. A record object stays the same object (its fields are put back), so code that
  // still holds it sees the saved form.
  revert(ops) {
    if (ops.clear) this.cleared = false;
    if (this.kind === 'map') {
      const map = this.container;
      const keys = ops.clear ? new Set([...map.keys(), ...this.written.keys()]) : ops.written.map(([key]) => key);
      for (const key of keys) {
        if (!this.written.has(key)) {
          Map.prototype.delete.call(map, key);
          continue;
        }
        const saved = copyOf(this.written.get(key));
        const current = map.peek(key);
        if (isRecord(current) && isRecord(saved)) restoreRecord(current, saved);
        else Map.prototype.set.call(map, key, saved);
      }
    } else if (this.kind === 'set') {
      this.container.clear();
      for (const text of this.written.keys()) this.container.add(decodeValue(text));
    } else {
      const list = this.container;
      const saved = [...this.written.entries()].sort((a, b) => a[0] - b[0]).map(([, value]) => copyOf(value));
      saved.forEach((value, i) => {
        if (isRecord(list[i]) && isRecord(value)) restoreRecord(list[i], value);
        else list[i] = value;
      });
      list.length = saved.length;
    }
  }

  // After the transaction committed: remember what the table now holds.
  settle(ops) {
    if (ops.clear) {
      this.written.clear();
      this.cleared = false;
    }
    for (const [key, text] of ops.written) {
      if (text === undefined) this.written.delete(key);
      else if (this.kind === 'set') this.written.set(key, true);
      else this.written.set(key, decodeValue(text));
    }
  }
}
