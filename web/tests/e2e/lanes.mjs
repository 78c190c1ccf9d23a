// The browser test files side by side, in lanes: each lane is a worker process of its own
// (run.mjs --serve) inside a network namespace of its own, which runs one file after another (a
// job) with its page server and browser, and starts a development cloud service on the fixed
// development address for each job, so that no file sees another's scripted answers (the control
// API's failures, chat replies and settings are the service's, not an account's). A file's output
// is printed whole when it ends; its tests still run in order, unless the file says they stand
// apart (`export const apart = true`: no test relies on another), when its tests are dealt out to
// as many jobs as there are lanes.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { jobName, jobsOfApartTests, longestFirst } from "./jobOrder.mjs";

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

// The closing "N passed, N failed" line of a job's output, or null when it has none.
export function closingCounts(output) {
  const lines = output.trimEnd().split("\n");
  const match = /^(\d+) passed, (\d+) failed$/.exec(lines.at(-1) ?? "");
  return match ? { passed: Number(match[1]), failed: Number(match[2]) } : null;
}

// Under ./test (NORVANTA_SHARE_PROCESSORS=1) each job starts once the machine has a processor to
// spare (tools/share-processors.sh).
const SHARE_PROCESSORS = fileURLToPath(new URL("../../../tools/share-processors.sh", import.meta.url));

export function waitForAProcessor() {
  if (process.env.NORVANTA_SHARE_PROCESSORS === "1") spawnSync(SHARE_PROCESSORS, ["true"], { stdio: "ignore" });
}

// The line a lane's worker prints after a job's closing line.
export const JOB_END = "--- job end ---";

// A lane's worker: run.mjs --serve in a network namespace of its own, with its page server and
// browser kept from job to job (a browser's start and the runner's own cost about five
// processor-seconds, once a lane instead of once a job); each job still gets a cloud service of
// its own. `run(job)` gives the job's output and, when the worker ended during the job, its exit
// status (a new worker then takes the lane's next job).
function startWorker(runner) {
  const child = spawn(
    "unshare",
    ["-n", "sh", "-c", 'ip link set lo up && exec "$@"', "lane", process.execPath, runner, "--serve"],
    { stdio: ["pipe", "pipe", "pipe"], env: process.env },
  );
  let output = "";
  let done = null;
  let exit = null;
  const finish = (code) => {
    const finished = done;
    done = null;
    finished?.({ output, code });
  };
  child.stdout.on("data", (d) => {
    output += d;
    const end = output.indexOf(`\n${JOB_END}\n`);
    if (end !== -1) {
      output = output.slice(0, end + 1);
      finish(0);
    }
  });
  child.stderr.on("data", (d) => (output += d));
  child.on("close", (code, signal) => {
    exit = code ?? signal;
    finish(exit);
  });
  child.stdin.on("error", () => {});
  return {
    alive: () => exit === null,
    run(job) {
      return new Promise((resolve) => {
        output = "";
        done = resolve;
        child.stdin.write(JSON.stringify(job) + "\n");
      });
    },
    end() {
      child.stdin.end();
      return exit !== null ? Promise.resolve() : new Promise((resolve) => child.on("close", resolve));
    },
  };
}

// What each job took when the times were last recorded (`run.mjs --record-times`), in seconds, by
// job name: the order the jobs start in. A rough record is enough; it only orders them.
const TIMES_FILE = fileURLToPath(new URL("./times.json", import.meta.url));

function recordedTimes() {
  try {
    return JSON.parse(fs.readFileSync(TIMES_FILE, "utf8"));
  } catch {
    return {};
  }
}

// The jobs to run: a file's tests dealt out to `lanes` jobs where the file says they stand apart
// (no test relies on another), else the whole file; the tests are counted as run.mjs registers them.
export async function jobsOf(files, dir, lanes) {
  const pictures = Boolean(process.env.NORVANTA_SCREENSHOTS);
  const jobs = [];
  for (const file of files) {
    const mod = await import(pathToFileURL(path.join(dir, file)).href);
    const count = (mod.tests ?? []).filter((t) => pictures || !t.screenshots).length;
    if (mod.apart === true && count > 1) for (const tests of jobsOfApartTests(count, lanes)) jobs.push({ file, tests });
    else jobs.push({ file });
  }
  return longestFirst(jobs, recordedTimes());
}

// Runs the jobs `lanes` at a time; prints each job's output when it ends. A job that ends without
// its closing line, or with a failing exit, counts as one failed test more.
export async function runInLanes(files, runner, { lanes = laneCount(), recordTimes = false } = {}) {
  const queue = await jobsOf(files, path.dirname(runner), lanes);
  const took = {};
  let passed = 0;
  let failed = 0;
  async function lane() {
    let worker = null;
    for (let job = queue.shift(); job; job = queue.shift()) {
      const { file } = job;
      const started = Date.now();
      if (!worker?.alive()) worker = startWorker(runner);
      const { output, code } = await worker.run(job);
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
    await worker?.end();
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
