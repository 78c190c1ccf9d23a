// Keeps the store's collections in the database without the routes knowing.
//
// The store object is wrapped so that every Map, Set or list assigned to one of its properties
// (in `resetData` or later, e.g. `store.x ??= new Map()`) becomes a persisted collection with
// its own table, unless its name is in the runtime-only list. Maps report the entries they hand
// out and change; Sets and lists count as handed out whole whenever the store property is read.
//
// What a piece of work touched is collected by a tracker: one per HTTP request and one per
// WebSocket connection (carried through awaits by AsyncLocalStorage). `commit(tracker)` writes,
// in one transaction, every touched entry whose text changed, so a record changed in place
// after it was read (`task.steps.push(...)`) is written too. The HTTP pipeline and the sockets
// commit before any byte of a reply goes out. A commit that fails changes nothing: its
// transaction is rolled back and the records it would have written return to their saved form. Work outside any tracker (a timer) is committed
// on the next turn of the event loop; such work must reach its records through the store's
// maps (get, iteration) so that they are tracked.
import { AsyncLocalStorage } from 'node:async_hooks';
import { Binding, kindOf } from './collections.mjs';
import { tableOf } from './migrations.mjs';

export class Tracker {
  constructor() {
    this.touched = new Map(); // binding -> Set of keys (null: the whole collection)
    this.open = true;
    this.sealed = false;
  }

  add(binding, key) {
    let keys = this.touched.get(binding);
    if (!keys) {
      keys = new Set();
      this.touched.set(binding, keys);
    }
    keys.add(key);
  }

  get empty() {
    return this.touched.size === 0;
  }
}

export function persistStore(target, db, { runtimeOnly, init, onReset = () => {} }) {
  const context = new AsyncLocalStorage();
  const excluded = new Set(runtimeOnly);
  const bindings = new Map(); // property name -> Binding
  const registered = new Map(
    db
      .prepare('SELECT name, kind FROM collections')
      .all()
      .map((r) => [r.name, r.kind]),
  );
  const register = db.prepare('INSERT INTO collections (name, kind) VALUES (?, ?)');
  const unregister = db.prepare('DELETE FROM collections WHERE name = ?');
  const background = new Tracker();
  let backgroundScheduled = false;
  let loading = false;

  function onTouch(binding, key) {
    const tracker = context.getStore();
    // A request that has answered (or a closed connection) no longer commits: what its late
    // work touches is saved in the background.
    if (tracker?.open && !tracker.sealed) {
      tracker.add(binding, key);
      return;
    }
    background.add(binding, key);
    if (!backgroundScheduled) {
      backgroundScheduled = true;
      setImmediate(() => {
        backgroundScheduled = false;
        if (!db.open) return;
        try {
          commit(background);
        } catch (err) {
          console.error(`norvanta-cloud: could not save changes: ${err?.message ?? err}`);
        }
      });
    }
  }

  function createTable(name, kind) {
    db.transaction(() => {
      db.exec(`CREATE TABLE IF NOT EXISTS "${tableOf(name)}" (key TEXT PRIMARY KEY, value TEXT NOT NULL) STRICT`);
      register.run(name, kind);
    })();
    registered.set(name, kind);
  }

  function bind(name, value) {
    const kind = kindOf(value);
    const known = registered.get(name);
    if (known !== undefined && known !== kind) {
      throw new Error(
        `store.${name} is kept as a ${known} in the database but is now a ${kind}; add a migration that converts it`,
      );
    }
    if (known === undefined) createTable(name, kind);
    let binding = bindings.get(name);
    if (!binding) {
      binding = new Binding(db, name, kind, onTouch);
      bindings.set(name, binding);
    }
    // At start-up the database's content wins over the (empty) value `resetData` assigns.
    if (loading && known !== undefined) return binding.load();
    const container = binding.replace(value);
    onTouch(binding, null);
    return container;
  }

  const store = new Proxy(target, {
    get(obj, prop, receiver) {
      let value = Reflect.get(obj, prop, receiver);
      if (typeof prop !== 'string' || excluded.has(prop)) return value;
      if (value === undefined && registered.has(prop) && !bindings.get(prop)?.container) {
        // A collection made lazily (`store.x ??= new Map()`) comes back from the database on
        // first use.
        const binding = bindings.get(prop) ?? new Binding(db, prop, registered.get(prop), onTouch);
        bindings.set(prop, binding);
        value = binding.load();
        obj[prop] = value;
      }
      if (value instanceof Set || Array.isArray(value)) {
        const binding = bindings.get(prop);
        if (binding?.container === value) onTouch(binding, null);
      }
      return value;
    },
    set(obj, prop, value, receiver) {
      if (typeof prop === 'string' && !excluded.has(prop) && kindOf(value) !== null) {
        if (bindings.get(prop)?.container === value) return true;
        obj[prop] = bind(prop, value);
        return true;
      }
      if (typeof prop === 'string' && registered.has(prop)) drop(prop);
      return Reflect.set(obj, prop, value, receiver);
    },
    deleteProperty(obj, prop) {
      if (typeof prop === 'string' && registered.has(prop)) drop(prop);
      return Reflect.deleteProperty(obj, prop);
    },
  });

  // A collection replaced by something that is not one (or deleted) leaves the database.
  function drop(name) {
    db.transaction(() => {
      db.exec(`DROP TABLE IF EXISTS "${tableOf(name)}"`);
      unregister.run(name);
    })();
    registered.delete(name);
    bindings.delete(name);
  }

  // Writes what the trackers (and any work outside a tracker) touched, in one transaction.
  function commit(...trackers) {
    const keysOf = new Map();
    for (const t of [...trackers, background]) {
      if (!t) continue;
      for (const [binding, keys] of t.touched) {
        if (bindings.get(binding.name) !== binding || binding.container === null) continue;
        const all = keysOf.get(binding);
        if (!all) keysOf.set(binding, keys);
        else keysOf.set(binding, new Set([...all, ...keys]));
      }
    }
    const pending = [];
    for (const [binding, keys] of keysOf) {
      const ops = binding.changes(keys);
      if (ops.clear || ops.upserts.length || ops.deletes.length) pending.push([binding, ops]);
    }
    if (pending.length > 0) {
      try {
        db.transaction(() => {
          for (const [binding, ops] of pending) binding.apply(ops);
        })();
      } catch (err) {
        // The transaction was rolled back: the records go back to what the database holds, so
        // a change that was refused is not saved later by whoever touches the record next.
        for (const [binding, ops] of pending) binding.revert(ops);
        background.touched.clear();
        throw err;
      }
      for (const [binding, ops] of pending) binding.settle(ops);
    }
    background.touched.clear();
  }

  // Runs `fn` with `tracker` collecting what it touches.
  function track(tracker, fn) {
    return context.run(tracker, fn);
  }

  // Empties every collection, the ones not made by `resetData` too.
  function reset() {
    db.transaction(() => {
      for (const name of registered.keys()) db.exec(`DELETE FROM "${tableOf(name)}"`);
    })();
    for (const [name, binding] of bindings) {
      binding.written.clear();
      binding.cleared = false;
      binding.container = null;
      delete target[name];
    }
    background.touched.clear();
    onReset();
  }

  loading = true;
  try {
    init(store);
    // Collections the database holds that `init` did not make are loaded on first use.
  } finally {
    loading = false;
  }
  commit(background);

  return {
    store,
    commit,
    track,
    reset,
    currentTracker: () => context.getStore(),
    close() {
      if (!db.open) return;
      try {
        commit(background);
      } finally {
        db.close();
      }
    },
  };
}
