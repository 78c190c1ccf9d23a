#!/usr/bin/env node
// Norvanta local agent service. Started by the desktop program with no arguments; serves
// GET /health and POST /rpc on 127.0.0.1 and publishes {port, token, pid} in <home>/runtime.json.
import { startAgent } from './lib/agent.mjs';

// The program that started the service may have closed our standard streams; logging must not end the service.
process.stderr.on('error', () => {});
process.stdout.on('error', () => {});
import { allMethodModules } from './lib/methods.mjs';

const ctx = await startAgent({ extraMethods: allMethodModules }).catch((err) => {
  process.stderr.write(`norvanta-agentd: failed to start: ${err.message}\n`);
  process.exit(1);
});
if (!ctx) process.exit(3);

ctx.onStopped = () => setTimeout(() => process.exit(0), 50).unref();
for (const sig of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(sig, () => ctx.stop(sig));
process.on('SIGPIPE', () => {});
