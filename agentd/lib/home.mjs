// The agent home folder and the small file helpers every part of the service uses.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import crypto from 'node:crypto';
import { parseJson, toJson } from './well-formed.mjs';

export function agentStateDir(env = process.env) {
  const raw = env.NORVANTA_HOME;
  if (typeof raw === 'string' && raw.trim() !== '') return raw.trim();
  let base = '.';
  if (typeof env.HOME === 'string') base = env.HOME;
  else if (typeof env.USERPROFILE === 'string') base = env.USERPROFILE;
  return path.join(base, '.norvanta');
}

export function homePaths(home) {
  return {
    home,
    config: path.join(home, 'config.json'),
    runtime: path.join(home, 'runtime.json'),
    lock: path.join(home, 'agentd.lock'),
    mcp: path.join(home, 'mcp.json'),
    skills: path.join(home, 'skills'),
    venvs: path.join(home, 'venvs'),
    runtimes: path.join(home, 'runtimes'),
    managedPython: path.join(home, 'runtimes', 'python'),
    logs: path.join(home, 'logs', 'processes'),
    cache: path.join(home, 'cache'),
    history: path.join(home, 'run-history.json'),
    approvals: path.join(home, 'approvals.json'),
  };
}

// A path as the user gives it: "~" is the user's home folder, "~/…" and relative paths are taken
// from there. Every path the service is given (files, watches, working folders) is read this way.
export function userPath(raw) {
  if (raw === '~') return os.homedir();
  if (raw.startsWith('~/')) return path.join(os.homedir(), raw.slice(2));
  return path.resolve(os.homedir(), raw);
}

export function ensureDir(dir, mode = 0o700) {
  fs.mkdirSync(dir, { recursive: true, mode });
}

// Reads a JSON file; anything missing, unreadable or malformed gives `fallback`.
export function readJsonFile(file, fallback = {}) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch {
    return fallback;
  }
  try {
    return parseJson(text);
  } catch {
    return fallback;
  }
}

export function readJsonObject(file) {
  const v = readJsonFile(file, {});
  return isPlainObject(v) ? v : {};
}

export function isPlainObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// Writes a file so that readers see either the old or the new content, never a part:
// a temporary file in the same folder, owner-only permissions, flushed, then renamed over.
export function writeFileAtomic(file, data, mode = 0o600) {
  const dir = path.dirname(file);
  ensureDir(dir);
  const tmp = path.join(dir, `.${path.basename(file)}.${process.pid}.${crypto.randomBytes(6).toString('hex')}.tmp`);
  const fd = fs.openSync(tmp, 'wx', mode);
  try {
    fs.fchmodSync(fd, mode);
    fs.writeFileSync(fd, data);
    fs.fsyncSync(fd);
  } catch (err) {
    fs.closeSync(fd);
    try {
      fs.unlinkSync(tmp);
    } catch {
      /* already gone */
    }
    throw err;
  }
  fs.closeSync(fd);
  try {
    fs.renameSync(tmp, file);
  } catch (err) {
    try {
      fs.unlinkSync(tmp);
    } catch {
      /* already gone */
    }
    throw err;
  }
}

// Objects written with their keys in sorted order (as the desktop program writes them too).
export function sortKeysDeep(v) {
  if (Array.isArray(v)) return v.map(sortKeysDeep);
  if (isPlainObject(v)) {
    const out = {};
    for (const k of Object.keys(v).sort(compareNames)) out[k] = sortKeysDeep(v[k]);
    return out;
  }
  return v;
}

export function writeJsonAtomic(file, value, mode = 0o600) {
  writeFileAtomic(file, toJson(sortKeysDeep(value), null, 2), mode);
}

// Ascending by UTF-8 bytes, the order used for every list the service builds from names.
export function compareNames(a, b) {
  return Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8'));
}

export function nowIso() {
  return new Date().toISOString();
}

export function randomId(prefix) {
  return `${prefix}_${crypto.randomBytes(9).toString('hex')}`;
}

export function homeDirOfUser() {
  try {
    return os.homedir();
  } catch {
    return '/';
  }
}
