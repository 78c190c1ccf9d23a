// Installed skills: folders under <home>/skills marked by SKILL.md, with their settings entries
// from config.json skills.entries. The rules match what the desktop program reads when the
// service is down, so both views agree.
import fs from 'node:fs';
import path from 'node:path';
import { readJsonFile, isPlainObject, compareNames } from './home.mjs';

const CODE_FOLDERS = new Set(['bin', 'dist', 'node_modules', 'scripts', 'src', 'target', 'venv', '.venv']);
const CODE_MARKERS = new Set([
  'cargo.toml',
  'go.mod',
  'main.py',
  'main.js',
  'main.mjs',
  'main.cjs',
  'main.ts',
  'package.json',
  'pom.xml',
  'pyproject.toml',
  'requirements.txt',
  'runner.py',
  'runner.js',
  'runner.mjs',
  'runner.cjs',
  'runner.ts',
  'setup.py',
]);
const CODE_EXTENSIONS = new Set([
  'bat',
  'cjs',
  'cmd',
  'dll',
  'dylib',
  'exe',
  'jar',
  'js',
  'mjs',
  'mts',
  'ps1',
  'py',
  'sh',
  'so',
  'ts',
  'tsx',
]);

// The fields of a runtime summary in the order it is written and read (a list form gives them in
// this order); the two flags are booleans, every other field is text or null.
const RUNTIME_FIELDS = [
  'kind',
  'readiness',
  'hasRunner',
  'requiresSetup',
  'environment',
  'executable',
  'script',
  'requirements',
  'venvPath',
  'installedAt',
  'preparedAt',
  'lastError',
  'managedPythonError',
];
const RUNTIME_FLAGS = ['hasRunner', 'requiresSetup'];
const RUNTIME_TEXTS = RUNTIME_FIELDS.filter((k) => !RUNTIME_FLAGS.includes(k));

function exists(p) {
  try {
    fs.statSync(p);
    return true;
  } catch {
    return false;
  }
}
function isDir(p) {
  try {
    return fs.statSync(p).isDirectory();
  } catch {
    return false;
  }
}
function isFile(p) {
  try {
    return fs.statSync(p).isFile();
  } catch {
    return false;
  }
}
// Folder names are read as bytes: a name that is not valid UTF-8 still names its folder.
const strictUtf8 = new TextDecoder('utf-8', { fatal: true });
function utf8Name(buf) {
  try {
    return strictUtf8.decode(buf);
  } catch {
    return null;
  }
}
// `dir` joined with `names`; with a part given as bytes the path is bytes.
function sub(dir, ...names) {
  if (!Buffer.isBuffer(dir) && !names.some((n) => Buffer.isBuffer(n))) return path.join(dir, ...names);
  const bytes = (n) => (Buffer.isBuffer(n) ? n : Buffer.from(n));
  return Buffer.concat([bytes(dir), ...names.flatMap((n) => [Buffer.from('/'), bytes(n)])]);
}
function listBytes(dir) {
  return fs.readdirSync(dir, { encoding: 'buffer' });
}
function lowerAscii(s) {
  return s.replace(/[A-Z]/g, (c) => c.toLowerCase());
}
function extensionOf(name) {
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return null;
  return name.slice(dot + 1);
}

export function skillEntries(paths) {
  const doc = readJsonFile(paths.config, {});
  if (isPlainObject(doc) && isPlainObject(doc.skills) && isPlainObject(doc.skills.entries)) return doc.skills.entries;
  return {};
}

export function skillVenvPython(paths, name) {
  return path.join(paths.venvs, name, 'bin', 'python');
}

export function emptyRuntime() {
  const r = {};
  for (const k of RUNTIME_FIELDS) r[k] = RUNTIME_FLAGS.includes(k) ? false : null;
  return r;
}

// A runtime summary given in a settings entry; null when it does not have the right shape.
function decodeConfiguredRuntime(v) {
  let obj = v;
  if (Array.isArray(v)) {
    if (v.length > RUNTIME_FIELDS.length) return null;
    obj = {};
    for (let i = 0; i < RUNTIME_FIELDS.length; i += 1) {
      if (i < v.length) obj[RUNTIME_FIELDS[i]] = v[i];
      else if (RUNTIME_FLAGS.includes(RUNTIME_FIELDS[i])) continue;
      else return null;
    }
  }
  if (!isPlainObject(obj)) return null;
  const out = emptyRuntime();
  for (const k of RUNTIME_TEXTS) {
    if (obj[k] === undefined || obj[k] === null) continue;
    if (typeof obj[k] !== 'string') return null;
    out[k] = obj[k];
  }
  for (const k of RUNTIME_FLAGS) {
    if (obj[k] === undefined) continue;
    if (typeof obj[k] !== 'boolean') return null;
    out[k] = obj[k];
  }
  return out;
}

function singlePythonScript(skillDir) {
  let entries;
  try {
    entries = listBytes(sub(skillDir, 'scripts'));
  } catch {
    return null;
  }
  const found = [];
  for (const raw of entries) {
    const name = utf8Name(raw);
    if (name === null) continue;
    const ext = extensionOf(name);
    if (ext === null || lowerAscii(ext) !== 'py') continue;
    if (!isFile(sub(skillDir, 'scripts', raw))) continue;
    found.push(`scripts/${name}`);
  }
  return found.length === 1 ? found[0] : null;
}

function holdsNoCode(skillDir) {
  if (!exists(sub(skillDir, 'SKILL.md'))) return false;
  let entries;
  try {
    entries = listBytes(skillDir);
  } catch {
    return false;
  }
  for (const raw of entries) {
    const name = utf8Name(raw);
    if (name === null) return false;
    const lower = lowerAscii(name);
    if (lower === 'skill.md') continue;
    if (isDir(sub(skillDir, raw))) {
      if (CODE_FOLDERS.has(lower)) return false;
      continue;
    }
    if (CODE_MARKERS.has(lower)) return false;
    const ext = extensionOf(name);
    if (ext !== null && CODE_EXTENSIONS.has(lowerAscii(ext))) return false;
  }
  return true;
}

function runnerCommand(entry) {
  const runner = entry ? entry.runner : undefined;
  return isPlainObject(runner) && typeof runner.command === 'string' ? runner.command : null;
}

export function skillRuntime(paths, name, skillDir, entry) {
  const installedAt = entry && typeof entry.installed_at === 'string' ? entry.installed_at : null;
  const venvPython = skillVenvPython(paths, name);
  const venvPath = path.join(paths.venvs, name);
  if (entry && entry.runtime !== undefined && entry.runtime !== null) {
    const configured = decodeConfiguredRuntime(entry.runtime);
    if (configured) {
      if (configured.installedAt === null) configured.installedAt = installedAt;
      if (configured.kind === 'python' && configured.requiresSetup) {
        if (exists(venvPython)) {
          configured.readiness = 'ready';
          if (configured.environment === null) configured.environment = 'venv';
          if (configured.venvPath === null) configured.venvPath = venvPath;
        } else {
          configured.readiness = 'needs_setup';
        }
      }
      return configured;
    }
  }
  const command = runnerCommand(entry);
  const script = singlePythonScript(skillDir);
  if (script) {
    const requirements = exists(sub(skillDir, 'scripts', 'requirements.txt'));
    const prepared = exists(venvPython);
    const r = emptyRuntime();
    r.kind = 'python';
    if (requirements) r.readiness = prepared ? 'ready' : 'needs_setup';
    else r.readiness = command !== null ? 'ready' : 'installed';
    r.hasRunner = true;
    r.requiresSetup = requirements;
    r.environment = prepared ? 'venv' : command !== null ? 'system' : null;
    r.executable = command;
    r.script = script;
    r.requirements = requirements ? 'scripts/requirements.txt' : null;
    r.venvPath = prepared ? venvPath : null;
    r.installedAt = installedAt;
    return r;
  }
  if (command !== null) {
    const r = emptyRuntime();
    Object.assign(r, {
      kind: 'command',
      readiness: 'ready',
      hasRunner: true,
      environment: 'custom',
      executable: command,
      installedAt,
    });
    return r;
  }
  if (holdsNoCode(skillDir)) {
    const r = emptyRuntime();
    Object.assign(r, { kind: 'knowledge', readiness: 'ready', environment: 'instructions', installedAt });
    return r;
  }
  return null;
}

function optionalString(entry, key) {
  return entry && typeof entry[key] === 'string' ? entry[key] : null;
}

export function skillRecord(paths, name, skillDir, entries) {
  const entry = isPlainObject(entries[name]) ? entries[name] : null;
  return {
    name,
    label: entry && typeof entry.label === 'string' ? entry.label : name,
    description: optionalString(entry, 'description'),
    enabled: entry && typeof entry.enabled === 'boolean' ? entry.enabled : true,
    source: entry && typeof entry.source === 'string' ? entry.source : 'managed',
    slug: optionalString(entry, 'slug'),
    owner: optionalString(entry, 'owner'),
    version: optionalString(entry, 'version'),
    moderation: optionalString(entry, 'moderation'),
    installed_at: optionalString(entry, 'installed_at'),
    runner: entry && entry.runner !== undefined && entry.runner !== null ? entry.runner : null,
    runtime: skillRuntime(paths, name, skillDir, entry),
  };
}

// Skill folders as {name, dir}: `name` is the folder name as text (a byte that is not UTF-8 becomes
// U+FFFD), `dir` the folder itself (bytes when its name is not UTF-8), sorted by name.
function skillFolders(paths) {
  let raws;
  try {
    raws = listBytes(paths.skills);
  } catch {
    return [];
  }
  const root = Buffer.from(paths.skills);
  return raws
    .map((raw) => {
      const text = utf8Name(raw);
      return { name: raw.toString('utf8'), dir: text === null ? sub(root, raw) : path.join(paths.skills, text) };
    })
    .filter(({ dir }) => isDir(dir) && exists(sub(dir, 'SKILL.md')))
    .sort((a, b) => compareNames(a.name, b.name));
}

export function listSkillNames(paths) {
  return skillFolders(paths).map((f) => f.name);
}

export function scanSkills(paths) {
  const entries = skillEntries(paths);
  return skillFolders(paths).map(({ name, dir }) => skillRecord(paths, name, dir, entries));
}

// A skill name from a caller names exactly one existing folder directly under skills.
export function validSkillName(name) {
  return (
    typeof name === 'string' &&
    name !== '' &&
    name !== '.' &&
    name !== '..' &&
    !/[/\\\0]/.test(name) &&
    !name.includes('..')
  );
}
