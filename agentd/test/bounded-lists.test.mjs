// The approvals and the run history are answered bounded by size, however large the requests they
// hold: each text cut by the one rule with the exact count of the rest, each entry read whole by its
// id, and a decision on one approval as quick as on a small one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startService, tempHome, scaled } from './helpers.mjs';
import { checkList, checkRecord } from './records.mjs';
import { boundedValue, SHOWN_CHARS, SHOWN_MEMBERS } from '../lib/bounded.mjs';

const MB = 1 << 20;
// How large one entry of a list may be, whatever it stands for (a control character is six bytes of JSON).
const ENTRY_BYTES = 128 * 1024;

// Every text in `value` within the bound; the count of its mark, when it has one, exact.
function assertBoundedText(text, whole) {
  assert.ok(text.length <= SHOWN_CHARS, `${text.length} characters`);
  if (text === whole) return;
  const m = /^([^]*)\[… (\d+) characters cut\]$/.exec(text);
  assert.ok(m, text.slice(-60));
  assert.equal(whole.slice(0, m[1].length), m[1]);
  assert.equal(Number(m[2]), whole.length - m[1].length);
}

let svc;
let home;
const controls = Array.from({ length: 1000000 }, (_, i) => String.fromCharCode(1 + (i % 31))).join('');
const tenMegabytes = 'a'.repeat(10 * MB);
const oneMegabyte = 'r'.repeat(MB);

before(async () => {
  // Twenty runs of a megabyte each, as an earlier version of the service kept them (whole).
  const runs = Array.from({ length: 20 }, (_, i) => ({
    id: i === 1 ? '../escape' : `old-run-${i}`,
    source: 'local',
    run_type: i === 0 ? oneMegabyte : 'command',
    status: 'completed',
    summary: `old run ${i} ${oneMegabyte}`,
    request_payload: { command: 'echo', args: [oneMegabyte] },
    stdout: oneMegabyte,
    started_at: new Date(Date.UTC(2026, 0, 1, 0, i)).toISOString(),
  }));
  home = tempHome({ 'run-history.json': runs });
  svc = await startService({ home });
});

after(async () => {
  await svc?.stop();
  if (home) fs.rmSync(home, { recursive: true, force: true });
});

test('large approvals and runs are listed bounded, read whole by id, and denied at once', async () => {
  const big = await svc.rpc('test_enqueue_approval', {
    kind: 'command',
    summary: `ten megabytes ${tenMegabytes}`,
    payload: { command: 'echo', args: [tenMegabytes] },
  });
  const control = await svc.rpc('test_enqueue_approval', {
    kind: controls,
    summary: controls,
    payload: { command: controls, args: Array.from({ length: 1000 }, (_, i) => `w${i}`) },
  });
  const small = await svc.rpc('test_enqueue_approval', {
    kind: 'command',
    summary: 'list the folder',
    payload: { command: 'ls', args: [] },
  });

  const started = Date.now();
  const listed = await svc.rpc('list_approvals');
  const history = await svc.rpc('list_run_history', { limit: 12 });
  const took = Date.now() - started;
  checkList('LocalApproval', listed);
  checkList('LocalRunHistoryItem', history);
  assert.deepEqual(
    listed.map((a) => a.id),
    [big.id, control.id, small.id],
  );
  assert.equal(history.length, 12);
  for (const entry of [...listed, ...history]) {
    assert.ok(Buffer.byteLength(JSON.stringify(entry)) < ENTRY_BYTES, `${entry.id} is bounded`);
  }
  assert.ok(took < scaled(2000), `both lists in ${took} ms`);

  // Each text cut by the one rule: the kept start and the exact count of the rest.
  const [b, c, s] = listed;
  assertBoundedText(b.summary, `ten megabytes ${tenMegabytes}`);
  assertBoundedText(b.payload.args[0], tenMegabytes);
  assertBoundedText(c.kind, controls);
  assertBoundedText(c.summary, controls);
  assertBoundedText(c.payload.command, controls);
  assert.equal(c.payload.args.length, SHOWN_MEMBERS);
  assert.deepEqual(c.payload.args.slice(0, 3), ['w0', 'w1', 'w2']);
  assert.match(c.payload.args.at(-1), /^\[… \d+ characters cut\]$/);
  assert.deepEqual(s.payload, { command: 'ls', args: [] }, 'a small request is listed as it is');
  const oldRun = history.find((h) => h.id === 'old-run-19');
  assertBoundedText(oldRun.summary, `old run 19 ${oneMegabyte}`);
  assertBoundedText(oldRun.request_payload.args[0], oneMegabyte);
  assert.ok(oldRun.stdout.length <= SHOWN_CHARS && oldRun.stdout.endsWith('rrr'), 'output keeps its end');

  // The whole of each, by its id.
  const bigWhole = await svc.rpc('read_approval', { approvalId: big.id });
  checkRecord('LocalApproval', bigWhole);
  assert.equal(bigWhole.payload.args[0], tenMegabytes);
  assert.equal(bigWhole.summary, `ten megabytes ${tenMegabytes}`);
  assert.equal((await svc.rpc('read_approval', { approvalId: control.id })).kind, controls);
  const runWhole = await svc.rpc('read_run', { runId: big.run_id });
  checkRecord('LocalRunHistoryItem', runWhole);
  assert.equal(runWhole.request_payload.args[0], tenMegabytes);
  assert.equal((await svc.rpc('read_run', { runId: 'old-run-0' })).run_type, oneMegabyte);
  assert.match((await svc.call('read_run', { runId: 'run_none' })).error, /^run_not_found:/);
  assert.match((await svc.call('read_approval', { approvalId: 'appr_none' })).error, /^approval_not_found:/);
  // The list files stay small: what the bound left out is kept apart, once; the entries an earlier
  // version kept whole are bounded in place by the first reading.
  assert.ok(fs.statSync(path.join(home, 'approvals.json')).size < 3 * ENTRY_BYTES);
  assert.ok(fs.statSync(path.join(home, 'run-history.json')).size < 25 * ENTRY_BYTES + 4 * MB);
  // An id that is no file name keeps its entry whole in the list, listed bounded, read whole.
  assert.equal(fs.existsSync(path.join(home, 'records', 'escape.json')), false);
  assert.equal((await svc.rpc('read_run', { runId: '../escape' })).stdout, oneMegabyte);

  // Deny removes the large request at once; its run ends canceled.
  const denyStarted = Date.now();
  const denied = await svc.rpc('resolve_approval', { approvalId: big.id, decision: 'deny' });
  assert.equal(denied.status, 'canceled');
  assert.deepEqual(
    (await svc.rpc('list_approvals')).map((a) => a.id),
    [control.id, small.id],
  );
  assert.ok(Date.now() - denyStarted < scaled(1000), `denied in ${Date.now() - denyStarted} ms`);
  assert.equal(
    fs.existsSync(path.join(home, 'records', 'approvals', `${big.id}.json`)),
    false,
    'its whole record goes with it',
  );
  const run = (await svc.rpc('list_run_history', { limit: 50 })).find((h) => h.id === big.run_id);
  assert.equal(run.status, 'canceled');
});

test('an approved request runs whole, though its list entry was cut', async () => {
  const word = 'z'.repeat(3 * SHOWN_CHARS);
  const approval = await svc.rpc('test_enqueue_approval', {
    kind: 'command',
    summary: 'echo a long word',
    payload: { command: process.execPath, args: ['-e', 'process.stdout.write(String(process.argv[1].length))', word] },
  });
  assert.notEqual(approval.payload.args[2], word, 'listed cut');
  await svc.rpc('resolve_approval', { approvalId: approval.id, decision: 'approve' });
  const deadline = Date.now() + scaled(20000);
  let run;
  while (Date.now() < deadline) {
    run = (await svc.rpc('list_run_history', { limit: 50 })).find((h) => h.id === approval.run_id);
    if (run && run.status !== 'running' && run.status !== 'approval_required') break;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(run.status, 'completed');
  assert.equal(run.stdout, String(word.length));
  assert.equal((await svc.rpc('read_run', { runId: run.id })).request_payload.args[2], word);
});

test('a bounded value is its own bound', () => {
  const cases = [
    'x'.repeat(SHOWN_CHARS + 1),
    Array.from({ length: SHOWN_MEMBERS + 1 }, (_, i) => i),
    Object.fromEntries(Array.from({ length: 3 * SHOWN_MEMBERS }, (_, i) => [`k${i}`, i])),
    JSON.parse('['.repeat(40) + ']'.repeat(40)),
    { ['k'.repeat(5000)]: 1 },
  ];
  for (const value of cases) {
    const once = boundedValue(value);
    assert.equal(once.cut, true);
    assert.deepEqual(boundedValue(once.value), { value: once.value, cut: false });
  }
  assert.deepEqual(boundedValue({ a: ['b', 1, null] }), { value: { a: ['b', 1, null] }, cut: false });
});
