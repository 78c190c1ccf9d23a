import { describe, expect, it } from "vitest";
import { buildRecurrenceCron, readRecurrence } from "@/model/tasks";
import type { TaskStep } from "@/model/types";
import { combineDayAndTime, timeTextOf } from "@/pages/task/schedule";
import { createSerialSaver } from "@/pages/task/serialSaver";
import { moveId, reorderVisibleSteps } from "@/pages/task/stepOrder";

const step = (id: string, order: number, min_density = 0): TaskStep => ({
  id,
  title: id,
  order,
  min_density,
  is_completed: false,
});

describe("recurrence", () => {
  const at = (y: number, m: number, d: number, h: number, min: number) => new Date(y, m - 1, d, h, min).toISOString();
  it.each([
    ["daily", at(2026, 3, 4, 9, 5), "5 9 * * *"],
    ["weekly", at(2026, 3, 1, 18, 30), "30 18 * * 0"],
    ["weekdays", at(2026, 3, 4, 7, 0), "0 7 * * 1-5"],
  ] as const)("%s at %s writes %s", (kind, scheduledAt, cron) => {
    expect(buildRecurrenceCron(kind, scheduledAt)).toBe(cron);
  });

  it.each([
    [true, "5 9 * * *", "daily"],
    [true, "0 7 * * 1-5", "weekdays"],
    [true, "30 18 * * 0", "weekly"],
    [true, "30 18 * * 1,3", "weekly"],
    [true, "", "none"],
    [true, null, "none"],
    [false, "5 9 * * *", "none"],
  ] as const)("is_recurring %s with %j reads as %s", (is_recurring, recurrence_cron, shown) => {
    expect(readRecurrence({ is_recurring, recurrence_cron })).toBe(shown);
  });
});

describe("schedule picker", () => {
  it.each([
    ["14:35", 14, 35],
    ["", 0, 0],
    ["xx:07", 0, 7],
    ["9", 9, 0],
  ])("combines the day with %j", (text, hour, minute) => {
    const iso = combineDayAndTime(new Date(2026, 4, 20, 23, 59), text);
    const back = new Date(iso);
    expect([back.getFullYear(), back.getMonth(), back.getDate(), back.getHours(), back.getMinutes()]).toEqual([
      2026,
      4,
      20,
      hour,
      minute,
    ]);
    expect(iso.endsWith("Z")).toBe(true);
  });

  it("takes the time text from the stored time, else from now", () => {
    expect(timeTextOf(new Date(2026, 0, 1, 8, 4).toISOString())).toBe("08:04");
    expect(timeTextOf(null, new Date(2026, 0, 1, 17, 45))).toBe("17:45");
    expect(timeTextOf("not a time", new Date(2026, 0, 1, 6, 0))).toBe("06:00");
  });
});

describe("step reorder", () => {
  it("moves visible steps around a hidden one and sends only the changed ones", () => {
    // A (0), B (1, hidden at this depth), C (2): dragging C above A.
    const steps = [step("A", 0), step("B", 1, 2), step("C", 2)];
    const plan = reorderVisibleSteps(steps, moveId(["A", "C"], "C", "A"))!;
    expect(plan.steps.map((s) => [s.id, s.order])).toEqual([
      ["C", 0],
      ["B", 1],
      ["A", 2],
    ]);
    expect(plan.changes).toEqual([
      { stepId: "C", order: 0 },
      { stepId: "A", order: 2 },
    ]);
  });

  it("renumbers from 0 and saves every step whose order changed", () => {
    const plan = reorderVisibleSteps([step("A", 1), step("B", 2), step("C", 3)], ["B", "A", "C"])!;
    expect(plan.steps.map((s) => [s.id, s.order])).toEqual([
      ["B", 0],
      ["A", 1],
      ["C", 2],
    ]);
    expect(plan.changes.map((c) => c.stepId)).toEqual(["B", "C"]);
  });

  it("stops on an unknown id or when nothing moved", () => {
    expect(reorderVisibleSteps([step("A", 0), step("B", 1)], ["B", "X"])).toBeNull();
    expect(reorderVisibleSteps([step("A", 0), step("B", 1)], ["A", "B"])).toBeNull();
  });
});

describe("serial saves", () => {
  it("runs saves in order and marks only the newest reply as current", async () => {
    const saver = createSerialSaver();
    const started: string[] = [];
    const gates: Record<string, () => void> = {};
    const save = (name: string) => () => {
      started.push(name);
      return new Promise<string>((resolve) => (gates[name] = () => resolve(name)));
    };
    const first = saver.run(save("title=A"));
    const second = saver.run(save("title=AB"));
    await Promise.resolve();
    expect(started).toEqual(["title=A"]);
    gates["title=A"]!();
    expect(await first).toEqual({ value: "title=A", latest: false });
    await new Promise((r) => setTimeout(r, 0));
    expect(started).toEqual(["title=A", "title=AB"]);
    expect(saver.busy()).toBe(true);
    gates["title=AB"]!();
    expect(await second).toEqual({ value: "title=AB", latest: true });
    expect(saver.busy()).toBe(false);
  });

  it("goes on after a failed save", async () => {
    const saver = createSerialSaver();
    const failed = saver.run(() => Promise.reject(new Error("offline")));
    const next = saver.run(() => Promise.resolve(2));
    await expect(failed).rejects.toThrow("offline");
    expect(await next).toEqual({ value: 2, latest: true });
  });
});
