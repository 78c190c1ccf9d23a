// Starts the real service on a temporary agent home and talks to it the way the desktop program does.
import { spawn, execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { timeScale } from '../../web/tests/timeScale.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SCRIPT = path.join(here, '..', 'norvanta-agentd.mjs');
export const FIXTURES = path.join(here, 'fixtures');
export const LAUNCHER_SOURCE = path.join(here, '..', 'launcher', 'norvanta-launch.c');

// The service's launcher, built from its source with the system's C compiler (once per version of
// the source, shared by the test files that run at once); without a compiler, the one the native
// build made (build/resources/cli). Every service the tests start uses it.
export function buildLauncher() {
  const source = fs.readFileSync(LAUNCHER_SOURCE);
  const hash = crypto.createHash('sha256').update(source).digest('hex').slice(0, 16);
  const binary = path.join(os.tmpdir(), `norvanta-launch-${hash}`);
  if (fs.existsSync(binary)) return binary;
  const temp = `${binary}.${process.pid}.tmp`;
  try {
    execFileSync(process.env.CC || 'cc', ['-std=c11', '-O2', '-Wall', '-Werror', '-o', temp, LAUNCHER_SOURCE], {
      stdio: ['ignore', 'inherit', 'inherit'],
    });
  } catch (err) {
    const built = path.join(here, '..', '..', 'build', 'resources', 'cli', 'norvanta-launch');
    if (fs.existsSync(built)) return built;
    throw new Error(`the launcher could not be built (${err.message}) and no build has one`);
  }
  fs.renameSync(temp, binary);
  return binary;
}
process.env.NORVANTA_AGENTD_LAUNCHER = buildLauncher();

export function tempHome(files = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'norvanta-agentd-test-'));
  const all = { 'config.json': { daemon: { port: 0 } }, ...files };
  for (const [name, content] of Object.entries(all)) {
    const file = path.join(home, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, typeof content === 'string' ? content : JSON.stringify(content));
  }
  return home;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// How many times longer than on a quiet machine a step or a wait may take: the one rule the web
// and in-window tests use too.
export { timeScale };

export const scaled = (ms) => Math.round(ms * timeScale());

// Whether a process of that pid exists (a zombie nobody reaped yet too).
export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (err) {
    return err.code === 'EPERM';
  }
}

// The processes of a list still alive.
export const aliveOf = (pids) => pids.filter(alive);

// The running processes (not zombies) of a process group, as /proc lists them now.
export function groupMembers(group) {
  return fs.readdirSync('/proc').filter((d) => {
    if (!/^\d+$/.test(d)) return false;
    let text;
    try {
      text = fs.readFileSync(`/proc/${d}/stat`, 'latin1');
    } catch {
      return false;
    }
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return fields[0] !== 'Z' && fields[0] !== 'X' && Number(fields[2]) === group;
  });
}

// Ends what a test started in a process group, should it still run.
export function killGroup(group) {
  try {
    process.kill(-group, 'SIGKILL');
  } catch {
    /* gone */
  }
}

// Sends raw bytes and reads until the service closes the connection.
export function rawRequest(port, text) {
  return new Promise((resolve, reject) => {
    const sock = net.connect({ host: '127.0.0.1', port });
    const chunks = [];
    sock.on('data', (c) => chunks.push(c));
    sock.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    sock.on('error', reject);
    sock.setTimeout(60000, () => {
      sock.destroy(new Error('timeout'));
    });
    sock.write(text);
  });
}

export function rpcRequestText(token, method, params, extraHeaders = '') {
  const body = JSON.stringify({ method, params });
  return `POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n${extraHeaders}X-Norvanta-Token: ${token}\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
}

export function replyBody(reply) {
  const i = reply.indexOf('\r\n\r\n');
  return JSON.parse(reply.slice(i + 4));
}

export async function startService({ home = tempHome(), env = {} } = {}) {
  const childEnv = { ...process.env, NORVANTA_HOME: home, NORVANTA_AGENTD_TEST_HOOKS: '1', ...env };
  delete childEnv.NODE_TEST_CONTEXT;
  const child = spawn(process.execPath, [SCRIPT], {
    env: childEnv,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (c) => {
    stderr += c;
  });
  const exited = new Promise((r) => child.on('exit', (code) => r(code)));
  const runtimeFile = path.join(home, 'runtime.json');
  let meta = null;
  for (let i = 0; i < 200 && !meta && child.exitCode === null; i += 1) {
    try {
      const m = JSON.parse(fs.readFileSync(runtimeFile, 'utf8'));
      if (m.pid === child.pid) meta = m;
    } catch {
      /* not yet */
    }
    if (!meta) await sleep(50);
  }
  if (!meta) {
    child.kill('SIGKILL');
    await exited;
    throw new Error(`service did not start: ${stderr}`);
  }
  const svc = {
    home,
    child,
    exited,
    port: meta.port,
    token: meta.token,
    stderr: () => stderr,
    async call(method, params = {}) {
      return replyBody(await rawRequest(meta.port, rpcRequestText(meta.token, method, params)));
    },
    async rpc(method, params = {}) {
      const reply = await svc.call(method, params);
      if (reply.ok === false) throw new Error(reply.error);
      return reply.result;
    },
    async stop() {
      if (child.exitCode !== null) return;
      try {
        await svc.call('shutdown', {});
      } catch {
        /* already gone */
      }
      const t = setTimeout(() => child.kill('SIGKILL'), 8000);
      await exited;
      clearTimeout(t);
    },
  };
  return svc;
}

export async function until(fn, { timeoutMs = scaled(10000), intervalMs = 50 } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error('condition not met in time');
    await sleep(intervalMs);
  }
}
