// Where the service keeps its database: `NORVANTA_CLOUD_DB` when set (":memory:" keeps nothing),
// else `$XDG_DATA_HOME/norvanta/cloud.sqlite3`, else `~/.local/share/norvanta/cloud.sqlite3`.
import path from 'node:path';

export const MEMORY = ':memory:';
export const DATABASE_FILE = 'cloud.sqlite3';

export function databasePath(env, home) {
  const chosen = env.NORVANTA_CLOUD_DB;
  if (chosen !== undefined && chosen !== '') return chosen === MEMORY ? MEMORY : path.resolve(chosen);
  const xdg = env.XDG_DATA_HOME;
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules ask.
  const base = xdg && path.isAbsolute(xdg) ? xdg : path.join(home, '.local', 'share');
  return path.join(base, 'norvanta', DATABASE_FILE);
}

// Uploaded files live beside the database: cloud.sqlite3 -> cloud-uploads/.
export function uploadsDirectory(databaseFile) {
  const dir = path.dirname(databaseFile);
  const stem = path.basename(databaseFile).replace(/\.[^.]*$/, '') || 'cloud';
  return path.join(dir, `${stem}-uploads`);
}
