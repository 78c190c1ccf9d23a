#!/usr/bin/env node
// Entry point: `npm start`. Port from NORVANTA_CLOUD_PORT (default 5066), extra browser origins
// from NORVANTA_CLOUD_ALLOWED_ORIGINS, request lines on stderr when NORVANTA_CLOUD_LOG=1, the
// database file from NORVANTA_CLOUD_DB (see db/path.mjs).
import os from 'node:os';
import { startServer, DEFAULT_PORT } from './server.mjs';
import { databasePath } from './db/path.mjs';
import { parseExtraOrigins } from './http/origins.mjs';

function portFromEnv(text) {
  if (text === undefined || text === '') return DEFAULT_PORT;
  const n = Number(text);
  if (!Number.isInteger(n) || n < 0 || n > 65535) {
    console.error(`norvanta-cloud: NORVANTA_CLOUD_PORT must be a port number, got "${text}"`);
    process.exit(2);
  }
  return n;
}

const verbose = process.env.NORVANTA_CLOUD_LOG === '1';
const database = databasePath(process.env, os.homedir());
const service = await startServer({
  database,
  port: portFromEnv(process.env.NORVANTA_CLOUD_PORT),
  extraOrigins: parseExtraOrigins(process.env.NORVANTA_CLOUD_ALLOWED_ORIGINS),
  log: verbose ? (line) => console.error(`norvanta-cloud: ${line}`) : undefined,
}).catch((err) => {
  console.error(`norvanta-cloud: cannot start: ${err.message}`);
  process.exit(1);
});

console.log(`norvanta-cloud listening on ${service.url}`);
console.log(`norvanta-cloud data: ${database === ':memory:' ? 'in memory (kept until the service stops)' : database}`);

function stop() {
  service.close().then(() => process.exit(0));
}
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
