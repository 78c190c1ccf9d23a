// Runs the browser tests: serves web/dist on a loopback port, starts the development cloud service
// where a file needs it (or uses one already running), runs the *.e2e.mjs files of this folder and
// prints a closing "N passed, N failed" line. Entries marked `screenshots` only take pictures: they
// are registered only when NORVANTA_SCREENSHOTS names a folder for them.
//   node tests/e2e/run.mjs [part of a file name]             the files whose names hold it, or all
//   node tests/e2e/run.mjs --file NAME [--test N,M | --shard I/K]
// One file after another, each with a cloud service of its own, so that no file sees another's
// scripted answers (the control API's failures, chat replies and settings are the service's).
// `--test` runs the file's tests of those numbers (counted from 0 as they register); `--shard I/K`
// its tests dealt out in turn to K shards, the I-th of them (counted from 1): ctest runs each file,
// or each shard of a file whose tests stand apart, as a test of its own (tests/suites.cmake).
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { startStaticServer } from "./staticServer.mjs";
import { launchBrowser, screenshotFolder } from "./browser.mjs";
import { ensureCloud } from "./cloud.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = path.resolve(here, "../../dist");
if (!fs.existsSync(path.join(dist, "index.html"))) {
  console.error("web/dist is missing: run `npm run build` first");
  process.exit(1);
}

function refuse(message) {
  console.error(message);
  process.exit(2);
}

const args = process.argv.slice(2);
const exact = args[0] === "--file" ? args[1] : null;
if (args[0] === "--file" && !exact) refuse("--file takes a file name: --file today.e2e.mjs");
// Whether the test of number `n` (of `count`) is one to run.
let chosen = () => true;
if (exact && args[2] === "--test") {
  const numbers = String(args[3] ?? "")
    .split(",")
    .map((n) => (/^\d+$/.test(n) ? Number(n) : NaN));
  if (numbers.some(Number.isNaN)) refuse("--test takes the tests' numbers in their file, counted from 0: --test 0,3");
  chosen = (n) => numbers.includes(n);
} else if (exact && args[2] === "--shard") {
  const match = /^(\d+)\/(\d+)$/.exec(String(args[3] ?? ""));
  const [shard, shards] = match ? [Number(match[1]), Number(match[2])] : [0, 0];
  if (!(shards >= 1 && shard >= 1 && shard <= shards)) refuse("--shard takes I/K, 1 <= I <= K: --shard 2/4");
  chosen = (n) => n % shards === shard - 1;
} else if (exact && args.length > 2) {
  refuse(`unknown argument after --file ${exact}: ${args[2]}`);
}
const only = exact ? null : args[0];
const files = fs
  .readdirSync(here)
  .filter((f) => f.endsWith(".e2e.mjs") && (exact ? f === exact : !only || f.includes(only)))
  .sort();
if (exact && files.length === 0) refuse(`no browser test file ${exact} in ${here}`);

const pictures = screenshotFolder() !== null;

// The tests of a file as they register, those chosen only.
async function testsOf(file) {
  const mod = await import(pathToFileURL(path.join(here, file)).href);
  return (mod.tests ?? [])
    .filter((t) => pictures || !t.screenshots)
    .filter((_, n) => chosen(n))
    .map((t) => ({ ...t, file }));
}

// Runs a file's tests one after another, each line of its outcome printed as it ends, with a cloud
// service of their own where any of them needs one; their counts.
async function runTests(tests, browser, site) {
  const cloud = tests.some((t) => t.needsCloud) ? await ensureCloud() : null;
  let passed = 0;
  let failed = 0;
  try {
    for (const t of tests) {
      const started = Date.now();
      try {
        await t.run({ browser, site, cloud: cloud?.origin });
        passed++;
        console.log(`ok   ${t.file} > ${t.name} (${Date.now() - started} ms)`);
      } catch (err) {
        failed++;
        console.log(`FAIL ${t.file} > ${t.name}\n${err?.stack ?? err}`);
      }
    }
  } finally {
    await cloud?.stop();
  }
  return { passed, failed };
}

const site = await startStaticServer(dist);
let browser = null;
let passed = 0;
let failed = 0;
try {
  for (const file of files) {
    // A browser that a file closed or lost is started again for the next.
    if (!browser?.isConnected()) browser = await launchBrowser();
    const counts = await runTests(await testsOf(file), browser, site.origin);
    passed += counts.passed;
    failed += counts.failed;
  }
} finally {
  await browser?.close();
  await site.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
