// Runs the browser tests: serves web/dist on a loopback port, makes sure the development cloud
// service is up (starting it when needed), runs every *.e2e.mjs file in this folder and prints a
// closing "N passed, N failed" line. Entries marked `screenshots` only take pictures: they are
// registered only when NORVANTA_SCREENSHOTS names a folder for them.
//   node tests/e2e/run.mjs [part of a file name] [--record-times]
// Where network namespaces can be made (as root), the files run side by side, each in a namespace
// of its own with its own cloud service, page server and browser (lanes.mjs); else one after
// another in this process. NORVANTA_E2E_LANES=1 keeps them in one process. The runs start longest
// first, by the times in times.json; --record-times writes this run's times there.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { startStaticServer } from "./staticServer.mjs";
import { launchBrowser, screenshotFolder } from "./browser.mjs";
import { ensureCloud } from "./cloud.mjs";
import { laneCount, runInLanes } from "./lanes.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = path.resolve(here, "../../dist");
if (!fs.existsSync(path.join(dist, "index.html"))) {
  console.error("web/dist is missing: run `npm run build` first");
  process.exit(1);
}

// `--file NAME [--test N]` runs that one file, or its Nth test, here (a lane's own run); else the
// files whose names hold the argument, or all.
const recordTimes = process.argv.includes("--record-times");
const args = process.argv.slice(2).filter((a) => a !== "--record-times");
const exact = args[0] === "--file" ? args[1] : null;
const testIndex = exact && args[2] === "--test" ? Number(args[3]) : null;
const only = exact ? null : args[0];
const files = fs
  .readdirSync(here)
  .filter((f) => f.endsWith(".e2e.mjs") && (exact ? f === exact : !only || f.includes(only)))
  .sort();

if (!exact && laneCount() > 1) {
  const { passed, failed } = await runInLanes(files, path.join(here, "run.mjs"), { recordTimes });
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

const pictures = screenshotFolder() !== null;
let tests = [];
for (const f of files) {
  const mod = await import(pathToFileURL(path.join(here, f)).href);
  for (const t of mod.tests ?? []) if (pictures || !t.screenshots) tests.push({ ...t, file: f });
}
if (testIndex !== null) tests = tests.filter((_, i) => i === testIndex);

const site = await startStaticServer(dist);
const needsCloud = tests.some((t) => t.needsCloud);
const cloud = needsCloud ? await ensureCloud() : null;
const browser = await launchBrowser();
let passed = 0;
let failed = 0;
try {
  for (const t of tests) {
    const started = Date.now();
    try {
      await t.run({ browser, site: site.origin, cloud: cloud?.origin });
      passed++;
      console.log(`ok   ${t.file} > ${t.name} (${Date.now() - started} ms)`);
    } catch (err) {
      failed++;
      console.log(`FAIL ${t.file} > ${t.name}\n${err?.stack ?? err}`);
    }
  }
} finally {
  await browser.close();
  await site.close();
  await cloud?.stop();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
