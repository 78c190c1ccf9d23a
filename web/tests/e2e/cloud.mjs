// The development cloud service for browser tests: used when already listening on 127.0.0.1:5066,
// else started from ../cloud and stopped at the end. The service's own log of API requests counts
// what a page sent, and a slow answer is asked for by the request it holds.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { pathPatternMatches } from "../../../cloud/src/store/failures.mjs";
import { control } from "./signIn.mjs";

export const CLOUD_ORIGIN = process.env.NORVANTA_CLOUD_ORIGIN ?? "http://127.0.0.1:5066";
const cloudDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../cloud");

async function isUp() {
  try {
    const res = await fetch(`${CLOUD_ORIGIN}/__control/health`, { signal: AbortSignal.timeout(1000) });
    return res.ok;
  } catch {
    return false;
  }
}

export async function ensureCloud() {
  if (await isUp()) return { origin: CLOUD_ORIGIN, stop: async () => {} };
  const entry = path.join(cloudDir, "src", "main.mjs");
  if (!fs.existsSync(entry)) {
    throw new Error(`the cloud service is not running on ${CLOUD_ORIGIN} and ${entry} is missing`);
  }
  if (!fs.existsSync(path.join(cloudDir, "node_modules"))) {
    throw new Error(`the cloud service's packages are not installed: run \`npm ci\` in ${cloudDir}`);
  }
  const port = new URL(CLOUD_ORIGIN).port || "5066";
  const child = spawn(process.execPath, [entry], {
    cwd: cloudDir,
    env: { ...process.env, NORVANTA_CLOUD_PORT: port, NORVANTA_CLOUD_DB: ":memory:" },
    stdio: ["ignore", "ignore", "inherit"],
    detached: true,
  });
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (await isUp()) break;
    if (child.exitCode !== null) throw new Error(`the cloud service exited with ${child.exitCode}`);
    await new Promise((r) => setTimeout(r, 200));
  }
  if (!(await isUp())) {
    process.kill(-child.pid, "SIGTERM");
    throw new Error("the cloud service did not come up within 20 s");
  }
  return {
    origin: CLOUD_ORIGIN,
    // Resolves once the service has ended, so that a service started next on its address is a
    // new one (run.mjs runs one file's service after another's).
    stop: async () => {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const ended = new Promise((resolve) => child.once("exit", resolve));
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        return; // already gone
      }
      const late = setTimeout(() => {
        try {
          process.kill(-child.pid, "SIGKILL");
        } catch {
          // ended meanwhile
        }
      }, 10_000);
      await ended;
      clearTimeout(late);
    },
  };
}

/** Forgets the API requests the service has logged so far. */
export async function forgetRequests(cloud) {
  await control(cloud, "DELETE", "/requests");
}

// The statuses of the logged API requests with `method` whose path (after "/api/v1") matches
// `pattern` by the service's own rule ("/tasks/*/complete", "/inbox/*"); 0 while not answered yet.
export async function requestsTo(cloud, method, pattern) {
  const { requests } = await control(cloud, "GET", "/requests");
  return requests
    .filter((r) => r.method === method && r.path.startsWith("/api/v1/") && pathPatternMatches(pattern, r.path.slice(7)))
    .map((r) => r.status);
}

/** The next API request with `method` whose path matches `pattern` is served `ms` late. */
export async function slowNext(cloud, method, pattern, ms) {
  await control(cloud, "POST", "/slow-next", { method, path: pattern, delay_ms: ms });
}
