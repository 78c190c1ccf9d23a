// Run history and pending approvals, kept as JSON files in the agent home (mode 0600).
import { AsyncLocalStorage } from 'node:async_hooks';
import { readJsonFile, writeJsonAtomic, nowIso, randomId, isPlainObject } from './home.mjs';
import { RpcError } from './errors.mjs';
import { maskText } from './mask.mjs';
import { tailOf } from './well-formed.mjs';
import { cutText, MAX_MESSAGE_CHARS } from './text-bound.mjs';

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

export class RunHistory {
  constructor(file) {
    this.file = file;
  }

  load() {
    const items = readJsonFile(this.file, []);
    return Array.isArray(items) ? items.filter(isPlainObject) : [];
  }

  save(items) {
    writeJsonAtomic(this.file, items.slice(Math.max(0, items.length - HISTORY_LIMIT)));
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
    const items = this.load();
    items.push(item);
    this.save(items);
    return item;
  }

  update(id, patch) {
    const items = this.load();
    const item = items.find((i) => i.id === id);
    if (!item) return null;
    for (const [k, v] of Object.entries(patch)) {
      item[k] = k === 'stdout' || k === 'stderr' ? tailText(v) : MASKED_KEYS.has(k) ? maskedText(v) : v;
    }
    this.save(items);
    return item;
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

  list(limit) {
    const items = this.load().filter(wellFormedItem).reverse();
    return items.slice(0, limit).map(normaliseItem);
  }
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
  }

  load() {
    const items = readJsonFile(this.file, []);
    return Array.isArray(items) ? items.filter(isPlainObject) : [];
  }

  pendingCount() {
    return this.list().length;
  }

  list() {
    return this.load()
      .filter((a) => ['id', 'run_id', 'created_at', 'kind', 'summary'].every((k) => isText(a[k])))
      .map((a) => ({
        id: a.id,
        run_id: a.run_id,
        trace_id: a.trace_id ?? null,
        created_at: a.created_at,
        kind: a.kind,
        summary: a.summary,
        payload: a.payload === undefined ? null : a.payload,
      }));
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
    const items = this.load();
    items.push(approval);
    writeJsonAtomic(this.file, items);
    return approval;
  }

  take(id) {
    const items = this.load();
    const index = items.findIndex((a) => a.id === id);
    if (index < 0) throw new RpcError('approval_not_found', id);
    const [approval] = items.splice(index, 1);
    writeJsonAtomic(this.file, items);
    return approval;
  }
}
