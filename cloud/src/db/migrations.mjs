// The schema's history. `user_version` holds the number of migrations applied; every entry
// moves a database from version i to i + 1 and runs in the same transaction as the version
// change. Entries are only ever appended.
//
// Every persisted collection of the store is a table "c_<name>" of (key, value) rows, both
// the codec's JSON text; `collections` lists them with their kind (map, set or list).
export const MIGRATIONS = [
  // 1: the collection registry.
  (db) => {
    db.exec(`CREATE TABLE collections (
      name TEXT PRIMARY KEY,
      kind TEXT NOT NULL CHECK (kind IN ('map', 'set', 'list'))
    ) STRICT`);
  },
  // 2: service-wide values that must outlive a restart (the key that signs CSRF tokens and
  // file links, so pages signed in before a restart keep working).
  (db) => {
    db.exec(`CREATE TABLE service (
      name TEXT PRIMARY KEY,
      value BLOB NOT NULL
    ) STRICT`);
  },
];

export const SCHEMA_VERSION = MIGRATIONS.length;

// Brings `db` to `target` (default: the current version). A database written by a newer
// service is refused rather than changed.
export function migrate(db, target = SCHEMA_VERSION) {
  const from = db.pragma('user_version', { simple: true });
  if (from > SCHEMA_VERSION) {
    throw new Error(
      `the database has schema version ${from}, newer than this service's ${SCHEMA_VERSION}; update the service or start over with a new file`,
    );
  }
  for (let version = from; version < target; version += 1) {
    db.transaction(() => {
      MIGRATIONS[version](db);
      db.pragma(`user_version = ${version + 1}`);
    }).immediate();
  }
  return { from, to: Math.max(from, target) };
}

export function tableOf(name) {
  return `c_${name}`;
}
