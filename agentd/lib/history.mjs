// Run history and pending approvals, kept as JSON files in the agent home (mode 0600). The lists
// hold each record bounded (bounded.mjs); a record that lost anything to the bound is kept whole
// apart (whole-records.mjs) and read by its id, so listing, approving and denying cost the same
// however large a request is.
import { AsyncLocalStorage } from 'node:async_hooks';
import path from 'node:path';
import { readJsonFile, writeJsonAtomic, nowIso, randomId, isPlainObject } from './home.mjs';
import { RpcError } from './errors.mjs';
import { maskText } from './mask.mjs';
import { tailOf } from './well-formed.mjs';
import { cutText, MAX_MESSAGE_CHARS } from './text-bound.mjs';
import { boundedText, boundedValue } from './bounded.mjs';
import { WholeRecords } from './whole-records.mjs';

export const HISTORY_LIMIT = 300;
const OUTPUT_KEEP = 4 * 1024;

function tailText(text) {
  if (typeof text !== 'string' || text === '') return null;
  return tailOf(text, OUTPUT_KEEP);
}

// The history entry of the approved request being carried out, if any: the method that carries
// it out records into that entry instead of adding one of its own, so the run appears once.
const approvedRun = new AsyncLocalStorage();

export function runApproved(entryId, work) {
  return approvedRun.run(entryId, work);
}

// Texts of an entry that may quote an address or a server's message: bounded and masked like every error.
const MASKED_KEYS = new Set(['summary', 'error_message']);
const maskedText = (text) => maskText(cutText(text, MAX_MESSAGE_CHARS));

// Members of a record kept at their end when bounded (the last lines of output matter most).
const TAIL_KEYS = new Set(['stdout', 'stderr']);

// `record` with every member bounded, and the members the bound shortened, whole.
function boundRecord(record) {
  const listed = { ...record };
  const whole = {};
  for (const k of Object.keys(record)) {
    if (k === 'whole_kept') continue;
    const v = record[k];
    const { value, cut } = TAIL_KEYS.has(k)
      ? { value: boundedText(v, 'tail'), cut: boundedText(v, 'tail') !== v }
      : boundedValue(v);
    if (!cut) continue;
    listed[k] = value;
    whole[k] = v;
  }
  return { listed, whole: Object.keys(whole).length ? whole : null };
}

// Entries kept whole in the list by an earlier version of the service, bounded in place (their whole
// kept apart); true when any was. An entry whose id names no file of its own stays as it is.
function boundEntries(items, whole) {
  let changed = false;
  items.forEach((item, i) => {
    const { listed, whole: parts } = boundRecord(item);
    if (!parts || !whole.keep(item.id, parts)) return;
    listed.whole_kept = true;
    items[i] = listed;
    changed = true;
  });
  return changed;
}

// records/run-history/<id>.json, records/approvals/<id>.json
const recordsBeside = (file) =>
  new WholeRecords(path.join(path.dirname(file), 'records', path.basename(file, '.json')));

export class RunHistory {
  constructor(file) {
    this.file = file;
    this.whole = recordsBeside(file);
  }

  // The entries; those an earlier version kept whole are bounded in place the first time.
  load() {
    const read = readJsonFile(this.file, []);
    const items = Array.isArray(read) ? read.filter(isPlainObject) : [];
    if (boundEntries(items, this.whole)) this.save(items);
    return items;
  }

  save(items) {
    const from = Math.max(0, items.length - HISTORY_LIMIT);
    writeJsonAtomic(this.file, items.slice(from));
    for (const gone of items.slice(0, from)) if (gone.whole_kept === true) this.whole.drop(gone.id);
  }

  // Writes `whole` (members of `item` whole) apart and marks the entry; false when it could not be.
  keepWhole(item, whole) {
    if (!whole || !this.whole.keep(item.id, whole)) return false;
    item.whole_kept = true;
    return true;
  }

  add({ runType, summary, requestPayload = null, status = 'running', source = 'local', runId = null, traceId = null }) {
    const approved = approvedRun.getStore();
    if (approved !== undefined) {
      const existing = this.load().find((i) => i.id === approved);
      if (existing) return existing;
    }
    const item = {
      id: randomId('run'),
      run_id: runId,
      trace_id: traceId,
      source,
      run_type: runType,
      status,
      summary: maskedText(summary),
      request_payload: requestPayload,
      response_payload: null,
      stdout: null,
      stderr: null,
      error_message: null,
      started_at: nowIso(),
      completed_at: null,
    };
    if (item.run_id === null) item.run_id = item.id;
    const { listed, whole } = boundRecord(item);
    const items = this.load();
    items.push(!whole || this.keepWhole(listed, whole) ? listed : item);
    this.save(items);
    return item;
  }

  update(id, patch) {
    const items = this.load();
    const item = items.find((i) => i.id === id);
    if (!item) return null;
    const changed = {};
    for (const [k, v] of Object.entries(patch)) {
      changed[k] = k === 'stdout' || k === 'stderr' ? tailText(v) : MASKED_KEYS.has(k) ? maskedText(v) : v;
    }
    const { listed, whole } = boundRecord(changed);
    // Once an entry is kept whole apart, every member changed is kept there too; an entry whose
    // whole cannot be kept apart keeps it in the list.
    const kept = this.keepWhole(item, item.whole_kept === true ? changed : whole);
    Object.assign(item, kept || !whole ? listed : changed);
    this.save(items);
    return { ...item, ...changed };
  }

  complete(id, { status, responsePayload = null, stdout = null, stderr = null, errorMessage = null }) {
    return this.update(id, {
      status,
      response_payload: responsePayload,
      stdout,
      stderr,
      error_message: errorMessage,
      completed_at: nowIso(),
    });
  }

  // The latest `limit` entries, newest first, each bounded.
  list(limit) {
    const items = this.load().filter(wellFormedItem).reverse();
    return items.slice(0, limit).map((i) => listedItem(normaliseItem(i)));
  }

  // One entry whole, by its id.
  read(id) {
    const item = this.load().find((i) => i.id === id && wellFormedItem(i));
    if (!item) throw new RpcError('run_not_found', id);
    return normaliseItem(item.whole_kept === true ? { ...item, ...this.whole.read(item.id) } : item);
  }
}

// An entry as a list carries it: every text and value bounded (entries kept before the bound too).
function listedItem(item) {
  const out = { ...item };
  for (const k of Object.keys(out)) {
    if (k === 'stdout' || k === 'stderr') out[k] = boundedText(out[k], 'tail');
    else out[k] = boundedValue(out[k]).value;
  }
  return out;
}

const HISTORY_KEYS = [
  'id',
  'run_id',
  'trace_id',
  'source',
  'run_type',
  'status',
  'summary',
  'request_payload',
  'response_payload',
  'stdout',
  'stderr',
  'error_message',
  'started_at',
  'completed_at',
];

const isText = (v) => typeof v === 'string';

// Entries of a hand-edited or damaged file that lack a required text are left out of the lists.
function wellFormedItem(i) {
  return ['id', 'source', 'run_type', 'status', 'summary', 'started_at'].every((k) => isText(i[k]));
}

function normaliseItem(item) {
  const out = {};
  for (const k of HISTORY_KEYS) out[k] = item[k] === undefined ? null : item[k];
  return out;
}

// A run's final state in history words.
export function historyStatus(processStatus) {
  switch (processStatus) {
    case 'completed':
      return 'completed';
    case 'timed_out':
      return 'timed_out';
    case 'terminated':
      return 'canceled';
    case 'running':
    case 'terminating':
      return 'running';
    default:
      return 'failed';
  }
}

export class Approvals {
  constructor(file) {
    this.file = file;
    this.whole = recordsBeside(file);
  }

  // The pending approvals; those an earlier version kept whole are bounded in place the first time.
  load() {
    const read = readJsonFile(this.file, []);
    const items = Array.isArray(read) ? read.filter(isPlainObject) : [];
    if (boundEntries(items, this.whole)) writeJsonAtomic(this.file, items);
    return items;
  }

  pendingCount() {
    return this.list().length;
  }

  // The pending approvals, oldest first, each bounded.
  list() {
    return this.load()
      .filter(wellFormedApproval)
      .map((a) => listedItem(approvalRecord(a)));
  }

  enqueue({ kind, summary, payload, runId, traceId = null }) {
    const approval = {
      id: randomId('appr'),
      run_id: runId,
      trace_id: traceId,
      created_at: nowIso(),
      kind,
      summary,
      payload,
    };
    const { listed, whole } = boundRecord(approval);
    const kept = whole !== null && this.whole.keep(listed.id, whole);
    if (kept) listed.whole_kept = true;
    const items = this.load();
    items.push(kept || !whole ? listed : approval);
    writeJsonAtomic(this.file, items);
    return approvalRecord(listed);
  }

  // The approval whole, by its id; it stays pending.
  read(id) {
    const found = this.load().find((a) => a.id === id && wellFormedApproval(a));
    if (!found) throw new RpcError('approval_not_found', id);
    return approvalRecord(this.wholeOf(found));
  }

  // Removes the approval from the pending ones and gives it whole (the request it stands for runs
  // so), or as listed when `whole` is false (a denial needs no more).
  take(id, { whole: wanted = true } = {}) {
    const items = this.load();
    const index = items.findIndex((a) => a.id === id);
    if (index < 0) throw new RpcError('approval_not_found', id);
    const [approval] = items.splice(index, 1);
    const whole = wanted ? this.wholeOf(approval) : { ...approval };
    writeJsonAtomic(this.file, items);
    if (approval.whole_kept === true) this.whole.drop(approval.id);
    delete whole.whole_kept;
    return whole;
  }

  wholeOf(approval) {
    return approval.whole_kept === true ? { ...approval, ...this.whole.read(approval.id) } : { ...approval };
  }
}

function wellFormedApproval(a) {
  return ['id', 'run_id', 'created_at', 'kind', 'summary'].every((k) => isText(a[k]));
}

function approvalRecord(a) {
  return {
    id: a.id,
    run_id: a.run_id,
    trace_id: a.trace_id ?? null,
    created_at: a.created_at,
    kind: a.kind,
    summary: a.summary,
    payload: a.payload === undefined ? null : a.payload,
  };
}
