// @vitest-environment node
// The browser test lanes (tests/e2e/lanes.mjs) against a stand-in worker: each job's result is
// counted once, and a worker that ends during a job fails that job and leaves the lane to a new
// worker for the next one.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
// @ts-expect-error: a plain script of the browser tests, without types
import { JOB_END, runInLanes } from "../e2e/lanes.mjs";

// A worker as run.mjs --serve answers: each job line read, its lines and the closing line printed;
// a file named crash*.e2e.mjs ends the worker halfway through its job.
const WORKER = `
import readline from "node:readline";
for await (const line of readline.createInterface({ input: process.stdin })) {
  const { file, tests } = JSON.parse(line);
  if (file.startsWith("crash")) { console.log("half a line"); process.exit(3); }
  const n = tests ? tests.length : 1;
  for (let i = 0; i < n; i++) console.log("ok   " + file + " > test " + (tests ? tests[i] : 0) + " (1 ms)");
  console.log(n + " passed, 0 failed");
  console.log(${JSON.stringify(JOB_END)});
}
`;

const namespaces = spawnSync("unshare", ["-n", "true"]).status === 0;

describe.skipIf(!namespaces)("the browser test lanes", () => {
  let dir: string;
  let printed: string[];
  beforeEach(() => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), "lanes-"));
    fs.writeFileSync(path.join(dir, "run.mjs"), WORKER);
    printed = [];
    vi.spyOn(console, "log").mockImplementation((line: string) => void printed.push(line));
  });
  afterEach(() => fs.rmSync(dir, { recursive: true, force: true }));

  const file = (name: string, body = "export const tests = [{ name: 'one' }];\n") =>
    fs.writeFileSync(path.join(dir, name), body);

  it("counts every job's tests once and fails a job whose worker ended, then goes on", async () => {
    file("a.e2e.mjs");
    file("crash.e2e.mjs");
    file("b.e2e.mjs");
    file("walk.e2e.mjs", "export const apart = true;\nexport const tests = [{}, {}, {}];\n");
    const files = ["a.e2e.mjs", "crash.e2e.mjs", "b.e2e.mjs", "walk.e2e.mjs"];
    for (const lanes of [1, 2]) {
      printed = [];
      const counts = await runInLanes(files, path.join(dir, "run.mjs"), { lanes });
      expect(counts, `${lanes} lanes`).toEqual({ passed: 5, failed: 1 });
      const lines = printed.join("\n").split("\n");
      expect(lines).toContain("FAIL crash.e2e.mjs ended without its result (exit 3)");
      expect(lines.filter((l) => l.startsWith("ok   ")).sort()).toEqual([
        "ok   a.e2e.mjs > test 0 (1 ms)",
        "ok   b.e2e.mjs > test 0 (1 ms)",
        "ok   walk.e2e.mjs > test 0 (1 ms)",
        "ok   walk.e2e.mjs > test 1 (1 ms)",
        "ok   walk.e2e.mjs > test 2 (1 ms)",
      ]);
      expect(lines).not.toContain(JOB_END);
    }
  });
});
