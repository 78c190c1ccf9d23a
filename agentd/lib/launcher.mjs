// Starts a program of the service under its launcher (launcher/norvanta-launch.c): the launcher is
// the subreaper of the program's whole tree, so every process the program starts, however it is
// started (relayed, double-forked, in a session of its own), is reaped by it, and a signal reaches
// each of them. The tree has ended when the launcher exits.
import { spawn } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// The launcher ships beside the service's script; NORVANTA_AGENTD_LAUNCHER names another one (the
// tests build it from its source).
export function launcherPath() {
  const set = (process.env.NORVANTA_AGENTD_LAUNCHER || '').trim();
  if (set) return set;
  return path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'norvanta-launch');
}

export function signalNumber(name) {
  return os.constants.signals[name] ?? null;
}

export function signalName(number) {
  return Object.keys(os.constants.signals).find((k) => os.constants.signals[k] === number) ?? null;
}

export function errnoName(number) {
  return Object.keys(os.constants.errno).find((k) => os.constants.errno[k] === number) ?? `errno ${number}`;
}

// One program and its tree. `stdio` gives the program's input, output and error (as spawn takes
// them). Events: onStarted(pid); onFailed(error) when the launcher could not be started or (with
// error.notRun) the program could not be run; onReaped(pid, {code, signal}) for every process of
// the tree; onExit({code, signal}) once the program itself has ended; onEnded() once the whole tree
// has (the launcher has exited and all it reported has been read).
export class ContainedRun {
  constructor({ file, args = [], cwd, env, stdio = ['ignore', 'pipe', 'pipe'], detached = false, graceMs = 3000 }) {
    this.file = file;
    this.pid = null;
    this.ended = false;
    this.onStarted = () => {};
    this.onFailed = () => {};
    this.onReaped = () => {};
    this.onExit = () => {};
    this.onEnded = () => {};
    const launcher = launcherPath();
    const flags = [...(detached ? ['--detached'] : []), '--grace-ms', String(graceMs)];
    this.child = spawn(launcher, [...flags, '--', file, ...args], {
      cwd,
      env,
      stdio: [...stdio, 'pipe'],
      detached: true,
    });
    this.control = this.child.stdio[3];
    this.control.on('error', () => {});
    let text = '';
    this.control.on('data', (chunk) => {
      text += chunk.toString('latin1');
      let nl;
      while ((nl = text.indexOf('\n')) >= 0) {
        this.event(text.slice(0, nl).split(' '));
        text = text.slice(nl + 1);
      }
    });
    this.child.once('error', (err) => {
      if (this.ended) return;
      this.ended = true;
      this.onFailed(err);
      this.onEnded();
    });
    // Ended once the launcher has exited and every report it wrote has been read.
    let exited = false;
    let reported = false;
    const ended = () => {
      if (this.ended || !exited || !reported) return;
      this.ended = true;
      this.onEnded();
    };
    const allRead = () => {
      reported = true;
      ended();
    };
    this.control.once('end', allRead);
    this.control.once('close', allRead);
    this.child.once('exit', () => {
      exited = true;
      ended();
    });
  }

  event([word, a, b, c]) {
    if (word === 'started') {
      this.pid = Number(a);
      this.onStarted(this.pid);
    } else if (word === 'failed') {
      const err = new Error(`spawn ${this.file} ${errnoName(Number(a))}`);
      err.code = errnoName(Number(a));
      err.notRun = true;
      this.onFailed(err);
    } else if (word === 'reaped') {
      const pid = Number(a);
      const status = b === 'exit' ? { code: Number(c), signal: null } : { code: null, signal: signalName(Number(c)) };
      this.onReaped(pid, status);
      if (pid === this.pid) this.onExit(status);
    }
  }

  request(line) {
    if (this.ended || this.control.destroyed) return;
    this.control.write(`${line}\n`);
  }

  // The signal, once, to every process of the tree.
  signal(name) {
    const n = signalNumber(name);
    if (n !== null) this.request(n === signalNumber('SIGKILL') ? 'kill' : `signal ${n}`);
  }

  // Ends the tree: the signal to every process of it, also to those started after it was sent.
  end(name) {
    const n = signalNumber(name);
    if (n !== null) this.request(n === signalNumber('SIGKILL') ? 'kill' : `end ${n}`);
  }

  // SIGKILL to every process of the tree until none is left.
  kill() {
    this.request('kill');
  }
}

// Keeps the last `limit` bytes of what a stream sends.
class Tail {
  constructor(limit) {
    this.limit = limit;
    this.chunks = [];
    this.bytes = 0;
  }

  push(chunk) {
    this.chunks.push(chunk);
    this.bytes += chunk.length;
    while (this.bytes - this.chunks[0].length >= this.limit) this.bytes -= this.chunks.shift().length;
  }

  text() {
    const all = Buffer.concat(this.chunks);
    return all.subarray(Math.max(0, all.length - this.limit)).toString('utf8');
  }
}

// Runs a program to its end, every process of it, holding the end of its output (`maxBytes` per
// stream); past `timeoutMs` the whole tree is ended (SIGTERM, SIGKILL after the grace).
// Resolves {ok, code, signal, stdout, stderr, error}.
export function runToEnd(file, args, { cwd, env, timeoutMs = null, maxBytes = 8 * 1024 * 1024, graceMs = 3000 } = {}) {
  return new Promise((resolve) => {
    const out = new Tail(maxBytes);
    const err = new Tail(maxBytes);
    const tree = new ContainedRun({ file, args, cwd, env, stdio: ['ignore', 'pipe', 'pipe'], graceMs });
    let failure = null;
    let status = null;
    let timedOut = false;
    const timers = [];
    if (timeoutMs) {
      timers.push(
        setTimeout(() => {
          timedOut = true;
          tree.end('SIGTERM');
          timers.push(setTimeout(() => tree.kill(), graceMs));
        }, timeoutMs),
      );
    }
    tree.child.stdout.on('data', (c) => out.push(c));
    tree.child.stderr.on('data', (c) => err.push(c));
    tree.onFailed = (e) => (failure = e);
    tree.onExit = (s) => (status = s);
    tree.child.once('close', () => {
      for (const t of timers) clearTimeout(t);
      const code = status?.code ?? null;
      const signal = status?.signal ?? null;
      let error = failure;
      if (!error && timedOut) error = new Error(`${file} timed out after ${timeoutMs} ms`);
      else if (!error && code !== 0)
        error = new Error(`${file} ${code === null ? `ended by ${signal}` : `exited with code ${code}`}`);
      resolve({ ok: !error, code, signal, stdout: out.text(), stderr: err.text(), error });
    });
  });
}
