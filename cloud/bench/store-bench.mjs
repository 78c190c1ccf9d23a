#!/usr/bin/env node
// The store in memory against the store in a database file, side by side, through the HTTP
// service: a burst of 1,000 task writes (8 at a time) and the day view of an account with 500
// tasks. `node bench/store-bench.mjs [rounds]` (default 5 rounds, sides alternating).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startServer } from '../src/server.mjs';
import { signedIn } from '../test/helpers.mjs';

const WRITES = 1000;
const PARALLEL = 8;
const DAY_TASKS = 500;
const DAY_READS = 30;
const rounds = Number(process.argv[2] ?? 5);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function burst(client, label) {
  let next = 0;
  const worker = async () => {
    while (next < WRITES) {
      const i = next++;
      const res = await client.post('/tasks', {
        title: `${label} ${i}`,
        estimated_minutes: 25,
        steps: [{ title: 'first' }, { title: 'second' }],
      });
      if (res.status !== 201) throw new Error(`write answered ${res.status}`);
    }
  };
  const start = performance.now();
  await Promise.all(Array.from({ length: PARALLEL }, worker));
  return performance.now() - start;
}

async function dayView(client) {
  const times = [];
  for (let i = 0; i < DAY_READS; i += 1) {
    const start = performance.now();
    const res = await client.get('/tasks/today?timezone=UTC');
    times.push(performance.now() - start);
    if (res.status !== 200) throw new Error(`day view answered ${res.status}`);
  }
  return median(times);
}

async function oneRound(database, round) {
  const svc = await startServer({ port: 0, database });
  try {
    const writer = await signedIn(svc.url, `writer${round}@example.com`);
    await writer.get('/auth/csrf');
    const burstMs = await burst(writer, 'burst');
    const reader = await signedIn(svc.url, `reader${round}@example.com`);
    for (let i = 0; i < DAY_TASKS; i += 1)
      await reader.post('/tasks', { title: `day ${i}`, steps: [{ title: 'a' }, { title: 'b' }, { title: 'c' }] });
    const count = (await reader.get('/tasks/today?timezone=UTC')).text.length;
    const dayMs = await dayView(reader);
    return { burstMs, dayMs, bytes: count };
  } finally {
    await svc.close();
  }
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvanta-store-bench-'));
const results = { memory: [], file: [] };
for (let round = 0; round < rounds; round += 1) {
  for (const side of round % 2 === 0 ? ['memory', 'file'] : ['file', 'memory']) {
    const database = side === 'memory' ? ':memory:' : path.join(dir, `round${round}.sqlite3`);
    results[side].push(await oneRound(database, round));
  }
}
fs.rmSync(dir, { recursive: true, force: true });

const row = (name, pick, unit) => {
  const m = median(results.memory.map(pick));
  const f = median(results.file.map(pick));
  console.log(
    `${name.padEnd(34)} ${m.toFixed(unit === 'ms' ? 1 : 2).padStart(9)} ${f.toFixed(unit === 'ms' ? 1 : 2).padStart(9)} ${(f / m).toFixed(2).padStart(6)}x`,
  );
};
console.log(`node ${process.version}, ${os.cpus().length} cores, ${rounds} rounds (medians)`);
console.log(`${''.padEnd(34)} ${'memory'.padStart(9)} ${'file'.padStart(9)} ${'ratio'.padStart(7)}`);
row(`burst of ${WRITES} task writes (ms)`, (r) => r.burstMs, 'ms');
row('  per write (ms)', (r) => r.burstMs / WRITES, 'per');
row(`day view of ${DAY_TASKS} tasks (ms, median)`, (r) => r.dayMs, 'per');
console.log(`day view reply: ${results.file[0].bytes} bytes`);
