// Run history and approvals. Approved requests run through the same methods as direct calls.
import { fail } from './errors.mjs';
import { requiredText, optionalCount } from './processes.mjs';
import { nowIso, isPlainObject } from './home.mjs';
import { runApproved } from './history.mjs';
import { requestRecord } from './request-record.mjs';

// The method that carries out an approved request of each kind.
export const KIND_METHODS = {
  command: 'run_local_command',
  read_file: 'read_file',
  write_file: 'write_file',
  watch_path: 'watch_path',
  list_watches: 'list_watches',
  poll_watch_events: 'poll_watch_events',
  unwatch_path: 'unwatch_path',
  start_process: 'start_process',
  list_processes: 'list_processes',
  get_process: 'get_process',
  stop_process: 'stop_process',
  invoke_skill: 'run_skill',
  invoke_mcp_tool: 'run_mcp_tool',
};

// Kinds whose method records its own run (request, outcome and the output it keeps) in history.
const RECORDING_KINDS = new Set([
  'command',
  'start_process',
  'read_file',
  'write_file',
  'invoke_skill',
  'invoke_mcp_tool',
]);

export function approvalMethods(ctx) {
  const methods = {
    // The lists carry each entry bounded; one entry is read whole by its id.
    list_approvals: () => ctx.approvals.list(),
    list_run_history: (params) => ctx.history.list(optionalCount(params, 'limit') ?? 20),
    read_approval: (params) => ctx.approvals.read(requiredText(params, 'approvalId')),
    read_run: (params) => ctx.history.read(requiredText(params, 'runId')),
    resolve_approval: (params) => {
      const id = requiredText(params, 'approvalId');
      const decision = params.decision;
      if (decision !== 'approve' && decision !== 'deny') fail('invalid_decision', String(decision));
      const approval = ctx.approvals.take(id, { whole: decision === 'approve' });
      const runId = approval.run_id;
      if (decision === 'deny') {
        ctx.history.complete(runId, { status: 'canceled', errorMessage: 'denied by the user' });
        return { ok: true, approval_id: id, run_id: runId, decision, status: 'canceled' };
      }
      const method = KIND_METHODS[approval.kind];
      if (!method || !ctx.methods.has(method)) {
        ctx.history.complete(runId, { status: 'failed', errorMessage: `approval_kind_unsupported:${approval.kind}` });
        return { ok: true, approval_id: id, run_id: runId, decision, status: 'failed' };
      }
      ctx.history.update(runId, { status: 'running', started_at: nowIso() });
      // The approved request may take long; the answer to the decision does not wait for it.
      Promise.resolve()
        .then(() =>
          runApproved(runId, () =>
            ctx.methods.get(method)(isPlainObject(approval.payload) ? approval.payload : {}, method),
          ),
        )
        .then((result) => {
          // A method that keeps its own history record has written the outcome into this entry.
          if (RECORDING_KINDS.has(approval.kind)) return;
          const ok = !(isPlainObject(result) && result.ok === false);
          ctx.history.complete(runId, {
            status: ok ? 'completed' : 'failed',
            responsePayload: result ?? null,
            errorMessage:
              isPlainObject(result) && typeof result.error_message === 'string' ? result.error_message : null,
          });
        })
        .catch((err) => ctx.history.complete(runId, { status: 'failed', errorMessage: err.message }));
      return { ok: true, approval_id: id, run_id: runId, decision, status: 'running' };
    },
  };
  // Requests from the cloud connection are what normally wait for approval; tests enqueue their own.
  if (ctx.testHooks) {
    methods.test_enqueue_approval = (params) => {
      const kind = requiredText(params, 'kind');
      const summary = typeof params.summary === 'string' ? params.summary : kind;
      const payload = params.payload === undefined ? null : params.payload;
      const record = requestRecord(kind, payload);
      const run = ctx.history.add({
        runType: kind,
        summary,
        requestPayload: record,
        status: 'approval_required',
        source: 'test',
      });
      ctx.history.update(run.id, { response_payload: { approval: { kind, summary, details: record } } });
      return ctx.approvals.enqueue({ kind, summary, payload, runId: run.id });
    };
  }
  return methods;
}
