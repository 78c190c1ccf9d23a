// Methods of managed processes, one-shot commands and skill runs.
import {
  ProcessManager,
  sliceParams,
  requiredText,
  optionalText,
  textList,
  optionalCount,
  DEFAULT_POLL_BYTES,
  DEFAULT_LOG_BYTES,
} from './processes.mjs';
import { historyStatus } from './history.mjs';
import { fail } from './errors.mjs';
import { skillLaunch } from './skill-runs.mjs';
import { requestRecord } from './request-record.mjs';

function processParams(params) {
  return {
    command: requiredText(params, 'command'),
    args: textList(params, 'args'),
    cwd: optionalText(params, 'cwd'),
    env: params.env,
    shell: optionalText(params, 'shell'),
    timeoutMs: optionalCount(params, 'timeoutMs'),
    noOutputTimeoutMs: optionalCount(params, 'noOutputTimeoutMs'),
  };
}

export function processMethods(ctx) {
  const runs = new Map();
  const manager = new ProcessManager({
    logRoot: ctx.paths.logs,
    log: ctx.log,
    onFinished: (p) => {
      const runId = runs.get(p.id);
      if (!runId) return;
      runs.delete(p.id);
      const r = p.record();
      ctx.history.complete(runId, {
        status: historyStatus(r.status),
        responsePayload: { process_id: r.id, exit_code: r.exit_code, signal: r.signal, timed_out: r.timed_out },
        stdout: r.stdout,
        stderr: r.stderr,
        errorMessage: r.error_message,
      });
    },
  });
  ctx.processes = manager;
  ctx.closers.push(() => manager.shutdown());

  async function startTracked(options, runType, requestPayload) {
    const entry = ctx.history.add({
      runType,
      summary: options.summary ?? [options.command, ...(options.args || [])].join(' '),
      requestPayload,
    });
    let p;
    try {
      p = await manager.start(options);
    } catch (err) {
      ctx.history.complete(entry.id, { status: 'failed', errorMessage: err.message });
      throw err;
    }
    if (p.live) runs.set(p.id, entry.id);
    else
      ctx.history.complete(entry.id, {
        status: historyStatus(p.status),
        errorMessage: p.errorMessage,
        responsePayload: { process_id: p.id },
      });
    return p;
  }

  async function runToEnd(options, runType, requestPayload) {
    const p = await startTracked(options, runType, requestPayload);
    await manager.wait(p.id);
    return p.executionResult();
  }

  return {
    start_process: async (params) => {
      const o = processParams(params);
      const detached = params.detached === true;
      const p = await startTracked(
        { ...o, detached, runKind: 'command' },
        'start_process',
        requestRecord('start_process', { ...o, detached }),
      );
      return p.record();
    },
    list_processes: () => manager.list(),
    get_process: (params) => manager.get(requiredText(params, 'processId')).record(),
    poll_process_output: (params) => {
      const p = manager.get(requiredText(params, 'processId'));
      const { offset, maxBytes } = sliceParams(params, 'cursor', DEFAULT_POLL_BYTES);
      return p.slice('combined', offset, maxBytes);
    },
    read_process_log: (params) => {
      const p = manager.get(requiredText(params, 'processId'));
      const stream = params.stream === undefined || params.stream === null ? 'combined' : params.stream;
      if (!['stdout', 'stderr', 'combined'].includes(stream)) fail('invalid_stream', String(stream));
      const { offset, maxBytes } = sliceParams(params, 'offset', DEFAULT_LOG_BYTES);
      return p.slice(stream, offset, maxBytes);
    },
    stop_process: (params) => manager.stop(requiredText(params, 'processId'), params.signal),
    wait_process: async (params) => {
      const id = requiredText(params, 'processId');
      const p = await manager.wait(id, optionalCount(params, 'timeoutMs'));
      const result = p.executionResult();
      if (p.live) result.error_message = 'the process is still running';
      return result;
    },
    run_local_command: (params) => {
      const o = processParams(params);
      return runToEnd({ ...o, runKind: 'command' }, 'command', requestRecord('command', o));
    },
    start_skill_process: async (params) => {
      const launch = skillLaunch(ctx.paths, params);
      const p = await startTracked(
        launch,
        'invoke_skill',
        requestRecord('invoke_skill', { name: launch.skillName, args: launch.userArgs }),
      );
      return p.record();
    },
    run_skill: (params) => {
      const launch = skillLaunch(ctx.paths, params);
      return runToEnd(
        launch,
        'invoke_skill',
        requestRecord('invoke_skill', { name: launch.skillName, args: launch.userArgs }),
      );
    },
  };
}
