import { describe, expect, it } from "vitest";
import { isNotDecomposed, rowChips, rowKind, toTimelineTaskItem, type TimelineTaskItem } from "@/components/timeline";
import { taskDisplayStatus } from "@/model/tasks";
import type { Task } from "@/model/types";

const row = (over: Partial<TimelineTaskItem>): TimelineTaskItem => ({
  id: "t",
  title: "T",
  status: "scheduled",
  ...over,
});
const qa = (n: number) => ({ label: `A${n}`, action: `a${n}`, params: {} });

describe("row kind", () => {
  it.each<[Partial<TimelineTaskItem>, string]>([
    [{ status: "completed", ai_running: true }, "completed"],
    [{ status: "archived", completed_at: "2026-01-01T00:00:00Z" }, "completed"],
    [{ status: "overdue", completed_at: "2026-01-01T00:00:00Z", ai_running: true }, "ai_running"],
    [{ status: "ai_running" }, "ai_running"],
    [{ status: "overdue" }, "overdue"],
    [{ status: "in_progress" }, "normal"],
    [{ status: "not_decomposed" }, "normal"],
  ])("%j is %s", (over, kind) => {
    expect(rowKind(row(over))).toBe(kind);
  });
});

describe("row chips", () => {
  it.each<[string, Partial<TimelineTaskItem>, string[]]>([
    [
      "a draft with two actions",
      { is_draft: true, next_step: { id: "s", title: "s", ai_quick_actions: [qa(1), qa(2)] } },
      ["decompose", "a1", "a2"],
    ],
    ["a draft without actions", { is_draft: true }, ["decompose"]],
    [
      "not decomposed by status",
      { status: "not_decomposed", next_step: { id: "s", title: "s", ai_quick_actions: [qa(1), qa(2), qa(3)] } },
      ["decompose", "a1", "a2"],
    ],
    [
      "four actions",
      { next_step: { id: "s", title: "s", ai_quick_actions: [qa(1), qa(2), qa(3), qa(4)] } },
      ["a1", "a2", "a3"],
    ],
    [
      "a chip without label or action is left out",
      { next_step: { id: "s", title: "s", ai_quick_actions: [{ params: {} }, qa(2)] } },
      ["a2"],
    ],
    ["none", {}, []],
  ])("%s", (_name, over, actions) => {
    expect(rowChips(row(over), "Break it down").map((c) => c.action)).toEqual(actions);
  });

  it("the decompose chip carries the label and empty params", () => {
    expect(rowChips(row({ is_draft: true }), "Break it down")[0]).toEqual({
      label: "Break it down",
      action: "decompose",
      params: {},
    });
    expect(isNotDecomposed(row({ status: "draft" }))).toBe(false);
  });
});

describe("display record of a full task", () => {
  const now = new Date("2026-04-19T12:00:00Z");
  const step = (id: string, done: boolean, extra: Record<string, unknown> = {}) => ({
    id,
    title: id,
    is_completed: done,
    order: 0,
    ...extra,
  });
  const build = (t: Task) =>
    toTimelineTaskItem(t, { status: taskDisplayStatus(t, now), timeLabel: "09:00", aiRunningLabel: "AI is working" });

  it.each<[string, Partial<Task>, Partial<TimelineTaskItem>]>([
    [
      "no steps",
      { status: "active" },
      {
        status: "not_decomposed",
        is_draft: true,
        progress_percentage: null,
        next_step: null,
        focus_step_id: null,
        ai_running: false,
      },
    ],
    [
      "one of three done, halves rounded up",
      {
        status: "active",
        steps: [step("a", true), step("b", false, { ai_running: true, estimated_minutes: 5 }), step("c", false)],
      },
      {
        status: "scheduled",
        progress_percentage: 33,
        focus_step_id: "b",
        focus_step_estimated_minutes: 5,
        ai_running: true,
        ai_status_label: "AI is working",
        is_draft: false,
      },
    ],
    [
      "one of two done",
      { status: "in_progress", steps: [step("a", true), step("b", false)] },
      { status: "in_progress", progress_percentage: 50 },
    ],
    [
      "one of eight done rounds 12.5 up",
      { status: "active", steps: [step("a", true), ...["b", "c", "d", "e", "f", "g", "h"].map((s) => step(s, false))] },
      { progress_percentage: 13 },
    ],
    ["draft with steps", { status: "draft", steps: [step("a", false)] }, { status: "not_decomposed", is_draft: true }],
    [
      "archived and completed",
      { status: "archived", completed_at: "2026-04-18T10:00:00Z", steps: [step("a", true)] },
      { status: "completed", is_completed: true, next_step: null },
    ],
    [
      "past start",
      { status: "active", scheduled_at: "2026-04-19T11:00:00Z", steps: [step("a", false)] },
      { status: "overdue" },
    ],
    [
      "mva",
      {
        status: "active",
        mva_step_id: "b",
        steps: [step("a", false), step("b", false, { description: "d", estimated_minutes: 7 })],
      },
      { mva_title: "b", mva_description: "d", mva_estimated_minutes: 7 },
    ],
  ])("%s", (_name, over, expected) => {
    expect(build({ id: "t", title: "T", ...over } as Task)).toMatchObject(expected);
  });
});
