// The browser test runs start longest first, by the times last recorded, and the tests of a file
// that stand apart are dealt out to the lanes (tests/e2e/lanes.mjs).
import { describe, expect, it } from "vitest";
// @ts-expect-error: a plain script of the browser tests, without types
import { jobName, jobsOfApartTests, longestFirst } from "../e2e/jobOrder.mjs";

type Job = { file: string; tests?: number[] };
const names = (jobs: Job[]) => jobs.map(jobName);

describe("the runs a file's apart tests are dealt out to", () => {
  it.each([
    {
      count: 21,
      lanes: 4,
      runs: [
        [0, 4, 8, 12, 16, 20],
        [1, 5, 9, 13, 17],
        [2, 6, 10, 14, 18],
        [3, 7, 11, 15, 19],
      ],
    },
    { count: 3, lanes: 4, runs: [[0], [1], [2]] },
    { count: 4, lanes: 4, runs: [[0], [1], [2], [3]] },
    { count: 5, lanes: 1, runs: [[0, 1, 2, 3, 4]] },
    { count: 2, lanes: 0, runs: [[0, 1]] },
  ])("$count tests, $lanes lanes", ({ count, lanes, runs }) => {
    expect(jobsOfApartTests(count, lanes)).toEqual(runs);
  });
});

describe("the order the browser test runs start in", () => {
  it.each([
    {
      case: "longest first, a file's tests and whole files alike",
      jobs: [{ file: "a.e2e.mjs" }, { file: "walk.e2e.mjs", tests: [0, 2] }, { file: "walk.e2e.mjs", tests: [1] }],
      times: { "a.e2e.mjs": 90, "walk.e2e.mjs#0,2": 40, "walk.e2e.mjs#1": 120 },
      order: ["walk.e2e.mjs#1", "a.e2e.mjs", "walk.e2e.mjs#0,2"],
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
