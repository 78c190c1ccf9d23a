// The process manager: programs started with an argument list (a shell only when one is asked for),
// their output held in memory and logged to files with byte offsets, time limits, signals and waiting.
import { spawn } from 'node:child_process';
import { childBaseEnv } from './child-env.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { RpcError, fail } from './errors.mjs';
import { ensureDir, nowIso, randomId, isPlainObject, userPath } from './home.mjs';
import { OutputStream, readLogWindow } from './output.mjs';
import { ProcessGroup } from './process-group.mjs';
import { cleanText } from './utf8.mjs';
import { headOf } from './well-formed.mjs';

export const KILL_GRACE_MS = 3000;
export const MAX_SLICE_BYTES = 4 * 1024 * 1024;
export const DEFAULT_POLL_BYTES = 65536;
export const DEFAULT_LOG_BYTES = 131072;
const MAX_FINISHED_KEPT = 200;
// After a program has ended, how long the rest of its output may take (a program it started may
// hold the output open for ever).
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

  // Every process of the run gets the signal, whether or not the program that leads its group has
  // ended (see process-group.mjs).
  sendSignal(signal) {
    this.group?.signal(signal);
  }

  terminate(signal, reason) {
    if (!this.live) return;
    this.status = 'terminating';
    if (reason && !this.errorMessage) this.errorMessage = reason;
    this.sendSignal(signal);
    if (signal !== 'SIGKILL' && !this.killTimer) {
      this.killTimer = this.later(KILL_GRACE_MS, () => {
        if (this.live) this.sendSignal('SIGKILL');
      });
    }
  }
}

export class ProcessManager {
  constructor({ logRoot, log, onFinished, reaper = null }) {
    this.logRoot = logRoot;
    this.log = log;
    this.reaper = reaper;
    this.onFinished = onFinished || (() => {});
    this.processes = new Map();
    // Groups of the service's own runs that may still have members.
    this.owned = new Set();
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
      let child;
      try {
        child = spawn(file, argv, { cwd: workDir, env: childEnv, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
      } catch (err) {
        this.finish(p, { code: null, signal: null, error: err });
        resolve(p);
        return;
      }
      p.child = child;
      const onOutput = (name) => (chunk) => {
        // Output after the run has been closed (a grandchild still holding the pipe) is not kept.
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
      child.once('spawn', () => {
        p.pid = child.pid;
        this.adopt(p);
        if (timeoutMs) {
          p.later(timeoutMs, () => {
            if (!p.live) return;
            p.timedOut = true;
            p.terminate('SIGTERM', `timed out after ${timeoutMs} ms`);
          });
        }
        p.noOutputTimer = armNoOutput();
        resolve(p);
      });
      child.once('error', (err) => {
        if (p.pid === null) {
          this.finish(p, { code: null, signal: null, error: err });
          resolve(p);
        }
      });
      child.once('exit', (code, signal) => {
        p.exitInfo = { code, signal };
        // Known at once; the run itself goes on while anything of its group runs.
        p.exitCode = code;
        p.signal = signal;
        p.group?.leaderEnded();
        // Output may still be in the pipes; a grandchild that keeps them open must not keep the run alive.
        p.later(LAST_OUTPUT_MS, () => {
          p.drained = true;
          this.settle(p);
        });
        this.settle(p);
      });
      child.once('close', () => {
        p.drained = true;
        this.settle(p);
      });
    });
  }

  // Each process leads a group of its own (see process-group.mjs). The groups of processes that are
  // not detached belong to the service: until they are empty, the reaper ends them should the
  // service die, and the service's shutdown ends them, also when their leader has ended by itself.
  adopt(p) {
    p.group = new ProcessGroup(p.pid);
    p.group.emptied.then(() => this.settle(p));
    if (p.detached) return;
    const group = p.group;
    this.owned.add(group);
    this.reaper?.add(group.id);
    group.emptied.then(() => {
      this.owned.delete(group);
      this.reaper?.remove(group.id);
    });
  }

  // A run has ended once its program has ended, its output has been read and no process of its
  // group is left, however the program ended: what it started in its group is still the run (it
  // may hold the output, and a stop or a time limit must still reach it).
  settle(p) {
    if (p.endedAt !== null || !p.exitInfo || !p.drained) return;
    if (p.group?.live) return;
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
    // What a detached run leaves behind is not the service's to end.
    if (p.detached) p.group?.release();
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

  // On shutdown: processes started as detached keep running; every other run is ended, and so is
  // whatever is left in the group of one whose leader ended by itself: SIGTERM, SIGKILL after the grace.
  async shutdown() {
    const live = [...this.processes.values()].filter((p) => p.live && !p.detached);
    for (const p of live) {
      p.stopRequested = true;
      p.terminate('SIGTERM', 'agent service stopped');
    }
    const groups = [...this.owned];
    for (const g of groups) if (!live.some((p) => p.group === g)) g.signal('SIGTERM');
    const busy = () => groups.some((g) => g.look()) || live.some((p) => p.live);
    const sleep = () => new Promise((r) => setTimeout(r, 50));
    let deadline = Date.now() + KILL_GRACE_MS;
    while (busy() && Date.now() < deadline) await sleep();
    for (const g of groups) g.signal('SIGKILL');
    deadline = Date.now() + 1000;
    while (busy() && Date.now() < deadline) await sleep();
  }
}

export function sliceParams(params, offsetKey, defaultBytes) {
  const offset = optionalCount(params, offsetKey) ?? 0;
  const maxBytes = Math.min(optionalCount(params, 'maxBytes') ?? defaultBytes, MAX_SLICE_BYTES);
  return { offset, maxBytes };
}
