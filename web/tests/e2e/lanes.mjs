// The browser test files side by side: each file runs in a process of its own (run.mjs --file),
// inside a network namespace of its own, so that every file has its own development cloud service
// on the fixed development address and its own page server and browser, and no file sees another's
// scripted answers (the control API's failures, chat replies and settings are the service's, not
// an account's). A file's output is printed whole when it ends; its tests still run in order,
// unless the file says they stand apart (`export const apart = true`: no test relies on another),
// when each test gets a lane of its own.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { jobName, longestFirst } from "./jobOrder.mjs";

// How many files run at once: NORVANTA_E2E_LANES, else half the processors (at most 4), and 1
// where no network namespace can be made (not root, or no unshare).
export function laneCount() {
  const asked = Number(process.env.NORVANTA_E2E_LANES);
  const wanted =
    Number.isInteger(asked) && asked > 0 ? asked : Math.min(4, Math.max(1, Math.floor(os.cpus().length / 2)));
  if (wanted <= 1) return 1;
  if (process.getuid?.() !== 0) return 1;
  const probe = spawnSync("unshare", ["-n", "true"], { stdio: "ignore" });
  return probe.status === 0 ? wanted : 1;
}

// The closing "N passed, N failed" line of a file's run, or null when it has none.
export function closingCounts(output) {
  const lines = output.trimEnd().split("\n");
  const match = /^(\d+) passed, (\d+) failed$/.exec(lines.at(-1) ?? "");
  return match ? { passed: Number(match[1]), failed: Number(match[2]) } : null;
}

// Under ./test (NORVANTA_SHARE_PROCESSORS=1) each run starts once the machine has a processor to
// spare (tools/share-processors.sh).
const SHARE_PROCESSORS = fileURLToPath(new URL("../../../tools/share-processors.sh", import.meta.url));

function runJob({ file, test }, runner) {
  const which = test === undefined ? ["--file", file] : ["--file", file, "--test", String(test)];
  const lane = ["-n", "sh", "-c", 'ip link set lo up && exec "$@"', "lane", process.execPath, runner, ...which];
  const [command, ...args] =
    process.env.NORVANTA_SHARE_PROCESSORS === "1" ? [SHARE_PROCESSORS, "unshare", ...lane] : ["unshare", ...lane];
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"], env: process.env });
    let output = "";
    child.stdout.on("data", (d) => (output += d));
    child.stderr.on("data", (d) => (output += d));
    child.on("close", (code) => resolve({ output, code }));
  });
}

// What each run took when the times were last recorded (`run.mjs --record-times`), in seconds, by
// job name: the order the runs start in. A rough record is enough; it only orders them.
const TIMES_FILE = fileURLToPath(new URL("./times.json", import.meta.url));

function recordedTimes() {
  try {
    return JSON.parse(fs.readFileSync(TIMES_FILE, "utf8"));
  } catch {
    return {};
  }
}

// The runs to make: a file's tests one by one where the file says they stand apart (no test relies
// on another), else the whole file; the tests are counted as run.mjs registers them.
export async function jobsOf(files, dir) {
  const pictures = Boolean(process.env.NORVANTA_SCREENSHOTS);
  const jobs = [];
  for (const file of files) {
    const mod = await import(pathToFileURL(path.join(dir, file)).href);
    const count = (mod.tests ?? []).filter((t) => pictures || !t.screenshots).length;
    if (mod.apart === true && count > 1) for (let test = 0; test < count; test++) jobs.push({ file, test });
    else jobs.push({ file });
  }
  return longestFirst(jobs, recordedTimes());
}

// Runs the files `lanes` at a time; prints each run's output when it ends. A run that ends without
// its closing line, or with a failing exit, counts as one failed test more.
export async function runInLanes(files, runner, { lanes = laneCount(), recordTimes = false } = {}) {
  const queue = await jobsOf(files, path.dirname(runner));
  const took = {};
  let passed = 0;
  let failed = 0;
  async function lane() {
    for (let job = queue.shift(); job; job = queue.shift()) {
      const { file } = job;
      const started = Date.now();
      const { output, code } = await runJob(job, runner);
      took[jobName(job)] = Math.round((Date.now() - started) / 1000);
      const counts = closingCounts(output);
      const body = counts ? output.trimEnd().split("\n").slice(0, -1).join("\n") : output.trimEnd();
      if (body) console.log(body);
      passed += counts?.passed ?? 0;
      failed += counts?.failed ?? 0;
      if (!counts || (code !== 0 && counts.failed === 0)) {
        failed++;
        console.log(`FAIL ${file} ended without its result (exit ${code})`);
      }
    }
  }
  await Promise.all(Array.from({ length: Math.min(lanes, queue.length) }, lane));
  if (recordTimes) {
    const sorted = Object.fromEntries(
      Object.entries({ ...recordedTimes(), ...took }).sort(([a], [b]) => (a < b ? -1 : 1)),
    );
    fs.writeFileSync(TIMES_FILE, JSON.stringify(sorted, null, 2) + "\n");
  }
  return { passed, failed };
}
