// Reading and writing files, and watching paths for changes.
import fs from 'node:fs';
import path from 'node:path';
import { fail } from './errors.mjs';
import { nowIso, randomId, userPath } from './home.mjs';
import { requiredText, optionalCount } from './processes.mjs';
import { windowLength } from './utf8.mjs';
import { requestRecord } from './request-record.mjs';

export const DEFAULT_READ_BYTES = 8 * 1024 * 1024;
export const MAX_READ_BYTES = 32 * 1024 * 1024;
const MAX_EVENTS_PER_WATCH = 1000;
const ENCODINGS = { utf8: 'utf8', 'utf-8': 'utf8', base64: 'base64', hex: 'hex' };

function optionalBool(params, key, fallback) {
  const v = params[key];
  if (v === undefined || v === null) return fallback;
  if (typeof v !== 'boolean') fail('invalid_params', `${key} must be a boolean`);
  return v;
}

function systemDetail(err) {
  return err.code ? `${err.code}: ${err.message}` : err.message;
}

export function readFile(params) {
  const file = userPath(requiredText(params, 'path'));
  const encodingName = params.encoding === undefined || params.encoding === null ? 'utf8' : params.encoding;
  const encoding = ENCODINGS[typeof encodingName === 'string' ? encodingName.toLowerCase() : ''];
  if (!encoding) fail('invalid_encoding', String(encodingName));
  const limit = Math.min(optionalCount(params, 'maxBytes') ?? DEFAULT_READ_BYTES, MAX_READ_BYTES);
  let st;
  try {
    st = fs.statSync(file);
  } catch (err) {
    fail(
      err.code === 'ENOENT' ? 'file_not_found' : 'read_file_failed',
      err.code === 'ENOENT' ? file : systemDetail(err),
    );
  }
  if (!st.isFile()) fail('not_a_file', file);
  let buf = Buffer.alloc(0);
  if (limit > 0) {
    let fd;
    try {
      fd = fs.openSync(file, 'r');
      // Text is cut on a character boundary: a few bytes more are read to find it.
      const extra = encoding === 'utf8' ? 3 : 0;
      buf = Buffer.alloc(Math.min(limit + extra, st.size));
      buf = buf.subarray(0, fs.readSync(fd, buf, 0, buf.length, 0));
    } catch (err) {
      fail('read_file_failed', systemDetail(err));
    } finally {
      if (fd !== undefined) fs.closeSync(fd);
    }
    // A text ends before a character the limit would split (never a replacement character
    // in its place); a limit smaller than the first character gives that character whole.
    buf =
      encoding === 'utf8' && buf.length > limit ? buf.subarray(0, windowLength(buf, limit)) : buf.subarray(0, limit);
  }
  return {
    path: file,
    encoding: encoding === 'utf8' ? 'utf8' : encoding,
    content: buf.toString(encoding),
    bytes_read: buf.length,
    size: st.size,
    truncated: buf.length < st.size,
    modified_at: st.mtime.toISOString(),
  };
}

export function writeFile(params) {
  const file = userPath(requiredText(params, 'path'));
  const content = params.content;
  if (typeof content !== 'string') fail('invalid_params', 'content must be a text');
  const overwrite = optionalBool(params, 'overwrite', true);
  const existed = fs.existsSync(file);
  if (existed && !overwrite) fail('file_exists', file);
  try {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, content, { flag: overwrite ? 'w' : 'wx' });
  } catch (err) {
    if (err.code === 'EEXIST') fail('file_exists', file);
    fail('write_file_failed', systemDetail(err));
  }
  return { ok: true, path: file, bytes_written: Buffer.byteLength(content), created: !existed };
}

export class Watches {
  constructor() {
    this.watches = new Map();
  }

  add(params) {
    const target = userPath(requiredText(params, 'path'));
    const recursive = optionalBool(params, 'recursive', false);
    let st;
    try {
      st = fs.statSync(target);
    } catch {
      fail('watch_path_not_found', target);
    }
    const id = randomId('watch');
    const entry = { id, path: target, recursive, created_at: nowIso(), events: [], isDir: st.isDirectory() };
    try {
      entry.watcher = fs.watch(
        target,
        { recursive: recursive && entry.isDir, persistent: false },
        (eventType, filename) => {
          const name = filename === null || filename === undefined ? null : String(filename);
          entry.events.push({
            id: randomId('evt'),
            watch_id: id,
            path: name !== null && entry.isDir ? path.join(target, name) : target,
            event_type: eventType,
            filename: name,
            at: nowIso(),
          });
          if (entry.events.length > MAX_EVENTS_PER_WATCH)
            entry.events.splice(0, entry.events.length - MAX_EVENTS_PER_WATCH);
        },
      );
      entry.watcher.on('error', () => {
        /* the path went away; the watch stays listed until removed */
      });
    } catch (err) {
      fail('watch_failed', systemDetail(err));
    }
    this.watches.set(id, entry);
    return this.record(entry);
  }

  record(e) {
    return { id: e.id, path: e.path, recursive: e.recursive, created_at: e.created_at };
  }

  list() {
    return [...this.watches.values()].map((e) => this.record(e));
  }

  poll(params) {
    const watchId = params.watchId === undefined ? null : params.watchId;
    const clear = optionalBool(params, 'clear', true);
    let entries;
    if (watchId === null) entries = [...this.watches.values()];
    else {
      if (typeof watchId !== 'string' || !this.watches.has(watchId)) fail('watch_not_found', String(watchId));
      entries = [this.watches.get(watchId)];
    }
    const events = entries.flatMap((e) => e.events).sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : 0));
    if (clear) for (const e of entries) e.events = [];
    return events;
  }

  remove(params) {
    const id = requiredText(params, 'watchId');
    const entry = this.watches.get(id);
    if (!entry) fail('watch_not_found', id);
    entry.watcher.close();
    this.watches.delete(id);
    return { ok: true, watch_id: id };
  }

  closeAll() {
    for (const e of this.watches.values()) e.watcher.close();
    this.watches.clear();
  }
}

export function fileMethods(ctx) {
  const watches = new Watches();
  ctx.closers.push(() => watches.closeAll());
  const tracked = (runType, summaryOf, fn) => (params) => {
    const entry = ctx.history.add({
      runType,
      summary: summaryOf(params),
      requestPayload: requestRecord(runType, params),
    });
    try {
      const result = fn(params);
      ctx.history.complete(entry.id, {
        status: 'completed',
        responsePayload: runType === 'read_file' ? { bytes_read: result.bytes_read, size: result.size } : result,
      });
      return result;
    } catch (err) {
      ctx.history.complete(entry.id, { status: 'failed', errorMessage: err.message });
      throw err;
    }
  };
  const pathOf = (p) => (typeof p.path === 'string' ? p.path : '');
  return {
    // File contents never go into the history or the log: only paths, sizes and flags.
    read_file: tracked('read_file', (p) => `read ${pathOf(p)}`, readFile),
    write_file: tracked('write_file', (p) => `write ${pathOf(p)}`, writeFile),
    watch_path: (params) => watches.add(params),
    list_watches: () => watches.list(),
    poll_watch_events: (params) => watches.poll(params),
    unwatch_path: (params) => watches.remove(params),
  };
}
