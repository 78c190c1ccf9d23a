// The process manager: programs started with an argument list (a shell only when one is asked for),
// their output held in memory and logged to files with byte offsets, time limits, signals and waiting.
import { childBaseEnv } from './child-env.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { RpcError, fail } from './errors.mjs';
import { ensureDir, nowIso, randomId, isPlainObject, userPath } from './home.mjs';
import { OutputStream, readLogWindow } from './output.mjs';
import { ContainedRun } from './launcher.mjs';
import { cleanText } from './utf8.mjs';
import { headOf } from './well-formed.mjs';

export const KILL_GRACE_MS = 3000;
export const MAX_SLICE_BYTES = 4 * 1024 * 1024;
export const DEFAULT_POLL_BYTES = 65536;
export const DEFAULT_LOG_BYTES = 131072;
const MAX_FINISHED_KEPT = 200;
// After every process of a run has ended, how long the rest of its output may take (a program
// may have handed it to a process outside the run).
const LAST_OUTPUT_MS = 2000;
const TERMINATING_SIGNALS = new Set(['SIGTERM', 'SIGKILL', 'SIGINT', 'SIGHUP', 'SIGQUIT']);
export const ALLOWED_SIGNALS = new Set([...TERMINATING_SIGNALS, 'SIGUSR1', 'SIGUSR2']);
const STREAMS = ['stdout', 'stderr', 'combined'];

export function normaliseSignal(value) {
  const raw = value === null || value === undefined ? 'SIGTERM' : value;
  if (typeof raw !== 'string') fail('invalid_signal', String(raw));
  const upper = raw.trim().toUpperCase();
  const name = upper.startsWith('SIG') ? upper : `SIG${upper}`;
  if (!ALLOWED_SIGNALS.has(name)) fail('invalid_signal', raw);
  return name;
}

// Optional non-negative integer parameter; 0 or absent means "none" for limits.
export function optionalCount(params, key) {
  const v = params[key];
  if (v === undefined || v === null) return null;
  if (!Number.isSafeInteger(v) || v < 0) fail('invalid_params', `${key} must be a non-negative integer`);
  return v;
}

export function requiredText(params, key) {
  const v = params[key];
  if (typeof v !== 'string' || v === '') fail('invalid_params', `${key} must be a non-empty text`);
  return v;
}

export function optionalText(params, key) {
  const v = params[key];
  if (v === undefined || v === null) return null;
  if (typeof v !== 'string') fail('invalid_params', `${key} must be a text`);
  return v;
}

export function textList(params, key) {
  const v = params[key];
  if (v === undefined || v === null) return [];
  if (!Array.isArray(v) || !v.every((s) => typeof s === 'string'))
    fail('invalid_params', `${key} must be a list of texts`);
  return v;
}

export function buildEnv(value) {
  const env = childBaseEnv();
  if (value === undefined || value === null) return env;
  if (!isPlainObject(value)) fail('invalid_params', 'env must be an object of texts');
  for (const [k, v] of Object.entries(value)) {
    if (k === '' || k.includes('=') || k.includes('\0')) fail('invalid_params', `env name ${JSON.stringify(k)}`);
    if (v === null) delete env[k];
    else if (typeof v === 'string' || typeof v === 'number' || typeof v === 'boolean') env[k] = String(v);
    else fail('invalid_params', `env ${k} must be a text`);
  }
  return env;
}

// The working folder a run asks for, taken as paths of files are: "~" and "~/…" are in the user's
// home folder, and so is a relative path; none (or "") is the home folder itself.
export function resolveCwd(value) {
  if (value === null || value === undefined || value === '') return os.homedir();
  const dir = userPath(value);
  let st;
  try {
    st = fs.statSync(dir);
  } catch {
    fail('invalid_cwd', value);
  }
  if (!st.isDirectory()) fail('invalid_cwd', value);
  return dir;
}

// `shell` names the shell program; "true", "default" and "sh" mean /bin/sh. The command text runs
// as the shell's script and `args` become its positional parameters ($1, $2, …), never part of the script.
export function shellProgram(value) {
  if (value === null || value === undefined || value === '' || value === 'false') return null;
  if (value === 'true' || value === 'default' || value === 'sh') return '/bin/sh';
  return value;
}

function summaryOf(command, args) {
  const text = [command, ...args].join(' ');
  return text.length > 200 ? `${headOf(text, 197)}...` : text;
}

class ManagedProcess {
  constructor({ id, runKind, summary, skillName, command, args, cwd, logDir, detached }) {
    Object.assign(this, { id, runKind, summary, skillName, command, args, cwd, detached });
    this.pid = null;
    this.status = 'running';
    this.exitCode = null;
    this.signal = null;
    this.startedAt = nowIso();
    this.endedAt = null;
    this.lastOutputAt = null;
    this.errorMessage = null;
    this.timedOut = false;
    this.stopRequested = false;
    this.waiters = [];
    this.timers = new Set();
    ensureDir(logDir);
    this.streams = {};
    for (const s of STREAMS) this.streams[s] = new OutputStream(path.join(logDir, `${s}.log`));
  }

  get live() {
    return this.status === 'running' || this.status === 'terminating';
  }

  record() {
    const { stdout, stderr, combined } = this.streams;
    return {
      id: this.id,
      run_kind: this.runKind,
      summary: this.summary,
      skill_name: this.skillName,
      pid: this.pid,
      command: this.command,
      args: [...this.args],
      cwd: this.cwd,
      status: this.status,
      exit_code: this.exitCode,
      signal: this.signal,
      started_at: this.startedAt,
      ended_at: this.endedAt,
      stdout: stdout.text(),
      stderr: stderr.text(),
      combined_output: combined.text(),
      stdout_bytes: stdout.bytes,
      stderr_bytes: stderr.bytes,
      combined_bytes: combined.bytes,
      stdout_path: stdout.path,
      stderr_path: stderr.path,
      combined_path: combined.path,
      last_output_at: this.lastOutputAt,
      error_message: this.errorMessage,
      timed_out: this.timedOut,
      output_truncated: stdout.discarded + stderr.discarded + combined.discarded > 0,
      discarded_bytes: combined.discarded,
    };
  }

  executionResult(payload = null) {
    const r = this.record();
    return {
      ok: r.status === 'completed',
      status: r.status,
      process_id: r.id,
      exit_code: r.exit_code,
      signal: r.signal,
      timed_out: r.timed_out,
      error_message: r.error_message,
      stdout: r.stdout,
      stderr: r.stderr,
      combined_output: r.combined_output,
      stdout_bytes: r.stdout_bytes,
      stderr_bytes: r.stderr_bytes,
      combined_bytes: r.combined_bytes,
      stdout_path: r.stdout_path,
      stderr_path: r.stderr_path,
      combined_path: r.combined_path,
      last_output_at: r.last_output_at,
      output_truncated: r.output_truncated,
      discarded_bytes: r.discarded_bytes,
      response_payload: payload ?? { pid: r.pid, started_at: r.started_at, ended_at: r.ended_at },
    };
  }

  slice(streamName, offset, maxBytes) {
    const stream = this.streams[streamName];
    const { start, bytes } = readLogWindow(stream.path, offset, maxBytes, stream.bytes);
    const next = start + bytes.length;
    return {
      process_id: this.id,
      stream: streamName,
      offset: start,
      next_offset: next,
      bytes_read: bytes.length,
      total_bytes: stream.bytes,
      has_more: next < stream.bytes,
      content: cleanText(bytes),
      path: stream.path,
      status: this.status,
      exit_code: this.exitCode,
      signal: this.signal,
      timed_out: this.timedOut,
      error_message: this.errorMessage,
    };
  }

  later(ms, fn) {
    const t = setTimeout(() => {
      this.timers.delete(t);
      fn();
    }, ms);
    this.timers.add(t);
    return t;
  }

  clearTimers() {
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
  }

  // Every process of the run gets the signal, whether or not its program has ended (see launcher.mjs).
  sendSignal(signal) {
    this.tree?.signal(signal);
  }

  // The signal to every process of the run, also to those started after it; SIGKILL to what is
  // left of it after the grace.
  terminate(signal, reason) {
    if (!this.live) return;
    this.status = 'terminating';
    if (reason && !this.errorMessage) this.errorMessage = reason;
    this.tree?.end(signal);
    if (signal !== 'SIGKILL' && !this.killTimer) {
      this.killTimer = this.later(KILL_GRACE_MS, () => {
        if (this.live) this.tree?.kill();
      });
    }
  }
}

export class ProcessManager {
  constructor({ logRoot, log, onFinished }) {
    this.logRoot = logRoot;
    this.log = log;
    this.onFinished = onFinished || (() => {});
    this.processes = new Map();
  }

  get(id) {
    const p = typeof id === 'string' ? this.processes.get(id) : undefined;
    if (!p) throw new RpcError('process_not_found', typeof id === 'string' ? id : '');
    return p;
  }

  list() {
    return [...this.processes.values()].reverse().map((p) => p.record());
  }

  // Starts a process and resolves once it has started (or failed to).
  start({
    command,
    args = [],
    cwd = null,
    env = null,
    shell = null,
    timeoutMs = null,
    noOutputTimeoutMs = null,
    detached = false,
    runKind = 'command',
    skillName = null,
    summary = null,
  }) {
    const workDir = resolveCwd(cwd);
    const childEnv = buildEnv(env);
    const shellPath = shellProgram(shell);
    const id = randomId('proc');
    const p = new ManagedProcess({
      id,
      runKind,
      skillName,
      command,
      args,
      cwd: workDir,
      detached,
      summary: summary ?? summaryOf(command, args),
      logDir: path.join(this.logRoot, id),
    });
    this.processes.set(id, p);
    this.prune();
    const file = shellPath ?? command;
    const argv = shellPath ? ['-c', command, path.basename(shellPath), ...args] : args;
    return new Promise((resolve) => {
      let tree;
      try {
        tree = new ContainedRun({ file, args: argv, cwd: workDir, env: childEnv, detached, graceMs: KILL_GRACE_MS });
      } catch (err) {
        this.finish(p, { code: null, signal: null, error: err });
        resolve(p);
        return;
      }
      p.tree = tree;
      const child = tree.child;
      const onOutput = (name) => (chunk) => {
        // Output after the run has been closed (a process outside the run still holding the pipe) is not kept.
        if (p.endedAt !== null) return;
        p.streams[name].append(chunk);
        p.streams.combined.append(chunk);
        p.lastOutputAt = nowIso();
        if (p.noOutputTimer) {
          clearTimeout(p.noOutputTimer);
          p.timers.delete(p.noOutputTimer);
          p.noOutputTimer = armNoOutput();
        }
      };
      const armNoOutput = () =>
        noOutputTimeoutMs
          ? p.later(noOutputTimeoutMs, () => {
              if (!p.live) return;
              p.timedOut = true;
              p.terminate('SIGTERM', `no output for ${noOutputTimeoutMs} ms`);
            })
          : null;
      child.stdout.on('data', onOutput('stdout'));
      child.stderr.on('data', onOutput('stderr'));
      tree.onStarted = (pid) => {
        p.pid = pid;
        if (timeoutMs) {
          p.later(timeoutMs, () => {
            if (!p.live) return;
            p.timedOut = true;
            p.terminate('SIGTERM', `timed out after ${timeoutMs} ms`);
          });
        }
        p.noOutputTimer = armNoOutput();
        resolve(p);
      };
      tree.onFailed = (err) => {
        if (p.pid !== null) return;
        this.finish(p, { code: null, signal: null, error: err });
        resolve(p);
      };
      // Known at once; the run itself goes on while any process of it runs.
      tree.onExit = ({ code, signal }) => {
        p.exitInfo = { code, signal };
        p.exitCode = code;
        p.signal = signal;
      };
      tree.onEnded = () => {
        p.treeEnded = true;
        if (p.endedAt !== null) return;
        if (p.pid === null) {
          this.finish(p, { code: null, signal: null, error: new Error(`spawn ${file} failed`) });
          resolve(p);
          return;
        }
        if (!p.exitInfo) p.exitInfo = { code: child.exitCode, signal: child.signalCode };
        // The rest of the output may still be in the pipes.
        p.later(LAST_OUTPUT_MS, () => {
          p.drained = true;
          this.settle(p);
        });
        this.settle(p);
      };
      child.once('close', () => {
        p.drained = true;
        this.settle(p);
      });
    });
  }

  // A run has ended once every process of it has ended and been reaped (its launcher has exited)
  // and its output has been read, however its program ended: what the program started is still
  // the run (it may hold the output, and a stop or a time limit must still reach it).
  settle(p) {
    if (p.endedAt !== null || !p.treeEnded || !p.drained) return;
    this.finish(p, p.exitInfo);
  }

  finish(p, { code, signal, error }) {
    if (p.endedAt !== null) return;
    p.clearTimers();
    p.endedAt = nowIso();
    if (error) {
      p.status = 'failed';
      p.errorMessage = `spawn_failed:${error.message}`;
    } else {
      p.exitCode = code;
      p.signal = signal;
      if (p.timedOut) p.status = 'timed_out';
      else if (p.stopRequested || signal) p.status = 'terminated';
      else if (code === 0) p.status = 'completed';
      else {
        p.status = 'failed';
        if (!p.errorMessage) p.errorMessage = `exited with code ${code}`;
      }
    }
    for (const s of STREAMS) p.streams[s].close();
    const waiters = p.waiters;
    p.waiters = [];
    for (const w of waiters) w();
    try {
      this.onFinished(p);
    } catch (err) {
      this.log(`process bookkeeping failed: ${err.message}`);
    }
  }

  stop(id, signalValue) {
    const p = this.get(id);
    const signal = normaliseSignal(signalValue);
    if (!p.live) return p.record();
    if (TERMINATING_SIGNALS.has(signal)) {
      p.stopRequested = true;
      p.terminate(signal, null);
    } else {
      p.sendSignal(signal);
    }
    return p.record();
  }

  // Resolves when the process has ended, or after `timeoutMs` with the process still running.
  wait(id, timeoutMs = null) {
    const p = this.get(id);
    if (!p.live && p.endedAt !== null) return Promise.resolve(p);
    return new Promise((resolve) => {
      let timer = null;
      const done = () => {
        if (timer) clearTimeout(timer);
        resolve(p);
      };
      p.waiters.push(done);
      if (timeoutMs) {
        timer = setTimeout(() => {
          p.waiters = p.waiters.filter((w) => w !== done);
          resolve(p);
        }, timeoutMs);
      }
    });
  }

  prune() {
    const finished = [...this.processes.values()].filter((p) => !p.live);
    for (const p of finished.slice(0, Math.max(0, finished.length - MAX_FINISHED_KEPT))) this.processes.delete(p.id);
  }

  // On shutdown: processes started as detached keep running; every other run is ended, every
  // process of it: SIGTERM, SIGKILL after the grace. (Should the service die instead, the
  // launchers end them once their control pipe closes.)
  async shutdown() {
    const live = [...this.processes.values()].filter((p) => p.live && !p.detached);
    for (const p of live) {
      p.stopRequested = true;
      p.terminate('SIGTERM', 'agent service stopped');
    }
    const busy = () => live.some((p) => p.live);
    const sleep = () => new Promise((r) => setTimeout(r, 50));
    let deadline = Date.now() + KILL_GRACE_MS;
    while (busy() && Date.now() < deadline) await sleep();
    for (const p of live) if (p.live) p.tree?.kill();
    deadline = Date.now() + 2000;
    while (busy() && Date.now() < deadline) await sleep();
  }
}

export function sliceParams(params, offsetKey, defaultBytes) {
  const offset = optionalCount(params, offsetKey) ?? 0;
  const maxBytes = Math.min(optionalCount(params, 'maxBytes') ?? defaultBytes, MAX_SLICE_BYTES);
  return { offset, maxBytes };
}
