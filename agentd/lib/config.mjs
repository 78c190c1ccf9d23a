// config.json of the agent home: read afresh on every use, rewritten atomically with mode 0600.
import fs from 'node:fs';
import { readJsonObject, writeJsonAtomic, isPlainObject } from './home.mjs';
import { RpcError } from './errors.mjs';
import { parseJson } from './well-formed.mjs';

export function readConfig(paths) {
  return readJsonObject(paths.config);
}

// Applies `change` to the current document and writes it back. A config.json that exists
// but does not parse as an object is never replaced: its content could still matter.
export function updateConfig(paths, change) {
  const doc = readConfigForUpdate(paths);
  const result = change(doc);
  writeJsonAtomic(paths.config, doc);
  return result;
}

function readConfigForUpdate(paths) {
  let text;
  try {
    text = fs.readFileSync(paths.config, 'utf8');
  } catch (err) {
    if (err.code === 'ENOENT') return {};
    throw new RpcError('config_read_failed', err.message);
  }
  if (text.trim() === '') return {};
  let doc;
  try {
    doc = parseJson(text);
  } catch (err) {
    throw new RpcError('config_invalid', err.message);
  }
  if (!isPlainObject(doc)) throw new RpcError('config_invalid', 'the document is not a JSON object');
  return doc;
}

export function section(doc, key) {
  return isPlainObject(doc[key]) ? doc[key] : {};
}

export function stringOr(obj, key, fallback) {
  return typeof obj[key] === 'string' ? obj[key] : fallback;
}

export function boolOr(obj, key, fallback) {
  return typeof obj[key] === 'boolean' ? obj[key] : fallback;
}

// An address without the slashes at its end (counted from the end, so any text takes one pass).
export function withoutTrailingSlashes(text) {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 0x2f) end -= 1;
  return text.slice(0, end);
}

// Endpoints of outside parties, from the "endpoints" section; none is built in.
export function endpoint(paths, key) {
  const value = section(readConfig(paths), 'endpoints')[key];
  return typeof value === 'string' && value.trim() !== '' ? withoutTrailingSlashes(value.trim()) : null;
}
