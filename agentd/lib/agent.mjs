// Assembles the service: agent home, lock, listener, runtime.json, method table and shutdown.
import fs from 'node:fs';
import crypto from 'node:crypto';
import { agentStateDir, homePaths, ensureDir, writeJsonAtomic, readJsonFile, isPlainObject } from './home.mjs';
import { readConfig, section } from './config.mjs';
import { acquireLock, releaseLock } from './lock.mjs';
import { createAgentServer } from './server.mjs';
import { RpcError } from './errors.mjs';
import { coreMethods } from './methods-core.mjs';
import { maskText } from './mask.mjs';
import { cutText, MAX_MESSAGE_CHARS } from './text-bound.mjs';

export const DEFAULT_PORT = 43110;

// The port from config.json "daemon"."port" (0 asks for any free port), else 43110.
export function configuredPort(doc) {
  const p = section(doc, 'daemon').port;
  return Number.isInteger(p) && p >= 0 && p <= 65535 ? p : DEFAULT_PORT;
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    const onError = (err) => {
      server.off('listening', onListening);
      reject(err);
    };
    const onListening = () => {
      server.off('error', onError);
      resolve(server.address().port);
    };
    server.once('error', onError);
    server.once('listening', onListening);
    server.listen({ host: '127.0.0.1', port, exclusive: true });
  });
}

export async function startAgent({
  env = process.env,
  log: writeLog = (line) => process.stderr.write(`norvanta-agentd: ${line}\n`),
  extraMethods = [],
} = {}) {
  const log = (line) => writeLog(maskText(cutText(String(line), MAX_MESSAGE_CHARS)));
  const paths = homePaths(agentStateDir(env));
  ensureDir(paths.home);
  const owner = acquireLock(paths.lock);
  if (owner !== null) {
    log(
      owner > 0
        ? `another agent service (pid ${owner}) already serves this agent home`
        : 'could not take the agent home lock',
    );
    return null;
  }
  const ctx = {
    paths,
    env,
    log,
    port: 0,
    token: crypto.randomBytes(32).toString('hex'),
    stopping: false,
    testHooks: env.NORVANTA_AGENTD_TEST_HOOKS === '1',
    closers: [],
  };
  const methods = new Map();
  ctx.methods = methods;
  const register = (table) => {
    for (const [name, fn] of Object.entries(table)) methods.set(name, fn);
  };
  register(coreMethods(ctx));
  for (const make of extraMethods) register(await make(ctx));

  let finished = false;
  const server = createAgentServer({
    getPort: () => ctx.port,
    getToken: () => ctx.token,
    log,
    dispatch: async (method, params) => {
      const fn = methods.get(method);
      if (!fn) throw new RpcError('agentd_unknown_method', method);
      if (ctx.stopping && method !== 'shutdown') throw new RpcError('agentd_shutting_down');
      return fn(params, method);
    },
    afterReply: (method) => {
      if (method === 'shutdown') stop('shutdown requested');
    },
  });

  async function stop(reason) {
    if (finished) return;
    finished = true;
    ctx.stopping = true;
    log(`stopping (${reason})`);
    server.close();
    server.closeAllConnections?.();
    for (const close of ctx.closers.reverse()) {
      try {
        await close();
      } catch (err) {
        log(`cleanup failed: ${err.message}`);
      }
    }
    const rt = readJsonFile(paths.runtime, null);
    if (isPlainObject(rt) && rt.pid === process.pid) {
      try {
        fs.unlinkSync(paths.runtime);
      } catch {
        /* already gone */
      }
    }
    releaseLock(paths.lock);
    ctx.onStopped?.();
  }
  ctx.stop = stop;

  const wanted = configuredPort(readConfig(paths));
  try {
    ctx.port = await listen(server, wanted);
  } catch (err) {
    if (err.code !== 'EADDRINUSE' || wanted === 0) {
      releaseLock(paths.lock);
      throw err;
    }
    log(`port ${wanted} is taken; listening on a free port instead`);
    ctx.port = await listen(server, 0);
  }
  writeJsonAtomic(paths.runtime, { port: ctx.port, token: ctx.token, pid: process.pid });
  log(`listening on 127.0.0.1:${ctx.port} (agent home ${paths.home})`);
  return ctx;
}
