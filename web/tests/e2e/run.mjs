// Runs the browser tests: serves web/dist on a loopback port, makes sure the development cloud
// service is up (starting it when needed), runs every *.e2e.mjs file in this folder and prints a
// closing "N passed, N failed" line. Entries marked `screenshots` only take pictures: they are
// registered only when NORVANTA_SCREENSHOTS names a folder for them.
//   node tests/e2e/run.mjs [part of a file name] [--record-times]
// Where network namespaces can be made (as root), the files run side by side in lanes, each lane
// in a namespace of its own with its own page server and browser, each file with a cloud service
// of its own (lanes.mjs); else one after another in this process. NORVANTA_E2E_LANES=1 keeps them
// in one process. The jobs start longest first, by the times in times.json; --record-times writes
// this run's times there.
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";
import { startStaticServer } from "./staticServer.mjs";
import { launchBrowser, screenshotFolder } from "./browser.mjs";
import { ensureCloud } from "./cloud.mjs";
import { JOB_END, laneCount, runInLanes, waitForAProcessor } from "./lanes.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = path.resolve(here, "../../dist");
if (!fs.existsSync(path.join(dist, "index.html"))) {
  console.error("web/dist is missing: run `npm run build` first");
  process.exit(1);
}

// `--file NAME [--test N,M...]` runs that one file, or its tests of those numbers, here; `--serve`
// runs the jobs a lane gives on its standard input, one JSON line each ({file, tests}), in one
// browser and page server kept from job to job (lanes.mjs); else the files whose names hold the
// argument, or all.
const recordTimes = process.argv.includes("--record-times");
const args = process.argv.slice(2).filter((a) => a !== "--record-times");
const serve = args[0] === "--serve";
const exact = args[0] === "--file" ? args[1] : null;
const testNumbers =
  exact && args[2] === "--test"
    ? String(args[3] ?? "")
        .split(",")
        .map((n) => (/^\d+$/.test(n) ? Number(n) : NaN))
    : null;
if (testNumbers?.some(Number.isNaN)) {
  console.error("--test takes the tests' numbers in their file, counted from 0: --test 0,3");
  process.exit(2);
}
const only = exact || serve ? null : args[0];
const files = fs
  .readdirSync(here)
  .filter((f) => f.endsWith(".e2e.mjs") && (exact ? f === exact : !only || f.includes(only)))
  .sort();

if (!exact && !serve && laneCount() > 1) {
  const { passed, failed } = await runInLanes(files, path.join(here, "run.mjs"), { recordTimes });
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

const pictures = screenshotFolder() !== null;

// The tests of `names` as they register, those of the given numbers only when `numbers` is given.
async function testsOf(names, numbers) {
  const tests = [];
  for (const f of names) {
    const mod = await import(pathToFileURL(path.join(here, f)).href);
    for (const t of mod.tests ?? []) if (pictures || !t.screenshots) tests.push({ ...t, file: f });
  }
  return numbers ? tests.filter((_, i) => numbers.includes(i)) : tests;
}

// Runs the tests one after another, each line of its outcome printed as it ends, with the cloud
// service of their own that any of them needs; their counts.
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
if (serve) {
  // A job's output ends with its closing line and then JOB_END. The browser is started again when
  // a job left it closed or crashed.
  let browser = null;
  for await (const line of readline.createInterface({ input: process.stdin })) {
    if (!line.trim()) continue;
    const { file, tests: numbers } = JSON.parse(line);
    waitForAProcessor();
    if (!browser?.isConnected()) browser = await launchBrowser();
    const { passed, failed } = await runTests(await testsOf([file], numbers), browser, site.origin);
    console.log(`${passed} passed, ${failed} failed`);
    console.log(JOB_END);
  }
  await browser?.close();
  await site.close();
  process.exit(0);
}

const browser = await launchBrowser();
let counts;
try {
  counts = await runTests(await testsOf(files, testNumbers), browser, site.origin);
} finally {
  await browser.close();
  await site.close();
}
console.log(`${counts.passed} passed, ${counts.failed} failed`);
process.exit(counts.failed ? 1 : 0);
