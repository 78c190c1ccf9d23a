import { describe, expect, it } from "vitest";
import {
  buildRecurrenceCron,
  isShownAtDensity,
  isTaskCompleted,
  readRecurrence,
  taskDisplayStatus,
} from "@/model/tasks";
import type { Task } from "@/model/types";

const task = (o: Partial<Task>): Task => ({ id: "t", title: "t", status: "active", ...o });
const step = { id: "s", title: "s", is_completed: false, order: 0 };
const now = new Date("2026-04-19T12:00:00Z");

describe("task rules", () => {
  it.each([
    [{ status: "completed" }, true],
    [{ status: "archived", completed_at: "2026-04-18T10:00:00Z" }, true],
    [{ status: "", completed_at: "2026-04-18T10:00:00Z" }, true],
    [{ status: "in_progress", completed_at: "2026-04-18T10:00:00Z" }, false],
    [{ status: "overdue", completed_at: "2026-04-18T10:00:00Z" }, false],
    [{ status: "archived" }, false],
  ])("completed(%j) = %s", (o, expected) => {
    expect(isTaskCompleted(task(o))).toBe(expected);
  });

  it.each([
    [{ status: "completed" }, "completed"],
    [{ status: "active" }, "not_decomposed"],
    [{ status: "draft", steps: [step] }, "not_decomposed"],
    [{ status: "in_progress", steps: [step] }, "in_progress"],
    [{ status: "active", steps: [step], scheduled_at: "2026-04-19T11:00:00Z" }, "overdue"],
    [{ status: "active", steps: [step], scheduled_at: "2026-04-19T13:00:00Z" }, "scheduled"],
    [{ status: "active", steps: [step] }, "scheduled"],
  ])("display status of %j is %s", (o, expected) => {
    expect(taskDisplayStatus(task(o), now)).toBe(expected);
  });

  it("shows a step only up to the task's density", () => {
    expect(isShownAtDensity({ min_density: 2 }, 1)).toBe(false);
    expect(isShownAtDensity({ min_density: 2 }, 2)).toBe(true);
    expect(isShownAtDensity({}, 0)).toBe(true);
  });

  it("writes and reads back the recurrence text", () => {
    const sundayEvening = new Date(2026, 3, 19, 18, 30).toISOString();
    const weekly = buildRecurrenceCron("weekly", sundayEvening);
    expect(weekly).toBe("30 18 * * 0");
    expect(readRecurrence({ is_recurring: true, recurrence_cron: weekly })).toBe("weekly");
    expect(readRecurrence({ is_recurring: true, recurrence_cron: buildRecurrenceCron("daily", sundayEvening) })).toBe(
      "daily",
    );
    expect(
      readRecurrence({ is_recurring: true, recurrence_cron: buildRecurrenceCron("weekdays", sundayEvening) }),
    ).toBe("weekdays");
    expect(readRecurrence({ is_recurring: false, recurrence_cron: weekly })).toBe("none");
  });
});
