// The browser test runs start longest first, by the times last recorded (tests/e2e/lanes.mjs).
import { describe, expect, it } from "vitest";
// @ts-expect-error: a plain script of the browser tests, without types
import { longestFirst } from "../e2e/jobOrder.mjs";

type Job = { file: string; test?: number };
const names = (jobs: Job[]) => jobs.map((j) => (j.test === undefined ? j.file : `${j.file}#${j.test}`));

describe("the order the browser test runs start in", () => {
  it.each([
    {
      case: "longest first, a file's tests and whole files alike",
      jobs: [{ file: "a.e2e.mjs" }, { file: "walk.e2e.mjs", test: 0 }, { file: "walk.e2e.mjs", test: 1 }],
      times: { "a.e2e.mjs": 90, "walk.e2e.mjs#0": 40, "walk.e2e.mjs#1": 120 },
      order: ["walk.e2e.mjs#1", "a.e2e.mjs", "walk.e2e.mjs#0"],
    },
    {
      case: "a run with no recorded time first, as its time is not known",
      jobs: [{ file: "old.e2e.mjs" }, { file: "new.e2e.mjs" }],
      times: { "old.e2e.mjs": 300 },
      order: ["new.e2e.mjs", "old.e2e.mjs"],
    },
    {
      case: "equal times, and no record at all, keep the given order",
      jobs: [{ file: "b.e2e.mjs" }, { file: "a.e2e.mjs" }, { file: "c.e2e.mjs" }],
      times: { "b.e2e.mjs": 10, "a.e2e.mjs": 10 },
      order: ["c.e2e.mjs", "b.e2e.mjs", "a.e2e.mjs"],
    },
    {
      case: "no record",
      jobs: [{ file: "b.e2e.mjs" }, { file: "a.e2e.mjs" }],
      times: {},
      order: ["b.e2e.mjs", "a.e2e.mjs"],
    },
  ])("$case", ({ jobs, times, order }) => {
    expect(names(longestFirst(jobs, times))).toEqual(order);
  });
});
