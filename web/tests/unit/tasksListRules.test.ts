import { describe, expect, it } from "vitest";
import { taskDisplayStatus } from "@/model/tasks";
import type { Task } from "@/model/types";
import {
  canLoadMore,
  compareTasks,
  searchStatuses,
  sectionsOf,
  timeLabelOf,
  type Bucket,
  type BucketState,
} from "@/pages/tasks/rules";

const now = new Date("2026-05-20T10:00:00Z");
const oneStep = [{ id: "s", title: "s", order: 0, is_completed: false }];
const task = (over: Partial<Task>): Task =>
  ({ id: "t", title: "t", status: "active", updated_at: "2026-05-01T00:00:00Z", steps: oneStep, ...over }) as Task;
const fmt = (iso: string) => `at ${iso}`;

describe("task list rules", () => {
  it.each<[string, Partial<Task>, string, string]>([
    ["active, steps, a minute ago", { scheduled_at: "2026-05-20T09:59:00Z" }, "overdue", "time"],
    ["active, steps, in an hour", { scheduled_at: "2026-05-20T11:00:00Z" }, "scheduled", "time"],
    ["active, steps, no time", {}, "scheduled", "readyAnytime"],
    ["in progress without steps", { status: "in_progress", steps: [] }, "not_decomposed", "waitingDecompose"],
    [
      "archived with completion",
      { status: "archived", completed_at: "2026-05-19T08:00:00Z" },
      "completed",
      "completedAt",
    ],
    ["deferred with steps", { status: "deferred" }, "scheduled", "deferred"],
    ["deferred without steps", { status: "deferred", steps: [] }, "not_decomposed", "waitingDecompose"],
    ["draft", { status: "draft" }, "not_decomposed", "waitingDecompose"],
  ])("%s", (_name, over, status, label) => {
    const t = task(over);
    expect(taskDisplayStatus(t, now)).toBe(status);
    expect(timeLabelOf(t, fmt).kind).toBe(label);
  });

  it("orders by time, untimed last, ties newest first", () => {
    const list = [
      task({ id: "old-untimed", updated_at: "2026-01-01T00:00:00Z" }),
      task({ id: "nine", scheduled_at: "2026-05-20T09:00:00Z" }),
      task({ id: "new-untimed", updated_at: "2026-05-01T00:00:00Z" }),
      task({ id: "eight", scheduled_at: "2026-05-20T08:00:00Z" }),
    ];
    expect([...list].sort(compareTasks).map((t) => t.id)).toEqual(["eight", "nine", "new-untimed", "old-untimed"]);
  });

  it.each([
    ["all", []],
    ["active", ["active", "in_progress"]],
    ["archived", ["archived"]],
  ] as const)("search with filter %s sends statuses %j", (filter, statuses) => {
    expect(searchStatuses(filter)).toEqual(statuses);
  });

  it("keeps non-empty sections for all, and the chosen one even when empty", () => {
    const empty: BucketState = { tasks: [], total: 0 };
    const buckets: Record<Bucket, BucketState> = {
      active: { tasks: [task({})], total: 1 },
      draft: empty,
      deferred: empty,
      completed: { tasks: [], total: 3 },
      archived: empty,
    };
    expect(sectionsOf(buckets, "all").map((s) => [s.key, s.collapsed])).toEqual([
      ["active", false],
      ["completed", true],
    ]);
    expect(sectionsOf(buckets, "archived").map((s) => s.key)).toEqual(["archived"]);
  });

  it("offers more only for the closed buckets while fewer are loaded than the total", () => {
    const fifty = Array.from({ length: 50 }, (_, i) => task({ id: String(i) }));
    expect(canLoadMore("completed", { tasks: fifty, total: 120 })).toBe(true);
    expect(canLoadMore("completed", { tasks: fifty, total: 50 })).toBe(false);
    expect(canLoadMore("draft", { tasks: fifty, total: 120 })).toBe(false);
  });
});
