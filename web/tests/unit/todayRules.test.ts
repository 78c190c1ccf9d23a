import { describe, expect, it } from "vitest";
import {
  chooseTaskView,
  heroVariantOf,
  parseTaskView,
  taskAreaOf,
  taskViewHref,
  type TaskAreaInputs,
} from "@/pages/today/view";
import { reuseCurrentMva, reuseItems, sameOverdueItem, sameTimelineItem } from "@/pages/today/rowReuse";
import { aiIndicatorOf } from "@/pages/today/aiIndicator";
import { buildStarterPrompt, starterTaskCount } from "@/pages/today/starterPrompt";
import { heroDescription, displayedStep } from "@/pages/today/heroText";
import type { TimelineTaskItem } from "@/components/timeline";

describe("view choice", () => {
  it.each([
    ["text", "starter", "text"],
    ["timeline", "text", "timeline"],
    ["list", "text", "text"],
    ["", "default", "timeline"],
    [null, undefined, "timeline"],
    ["TEXT", "starter", "timeline"],
  ])("taskView %j with preference %j gives %s", (query, pref, expected) => {
    expect(chooseTaskView(parseTaskView(query), pref)).toBe(expected);
  });

  it.each([
    ["default", "default"],
    ["starter", "starter"],
    ["text", "starter"],
    [undefined, "starter"],
  ])("preference %j gives the hero variant %s", (pref, variant) => {
    expect(heroVariantOf(pref)).toBe(variant);
  });

  const base: TaskAreaInputs = {
    queryView: null,
    preferenceSettled: true,
    view: "timeline",
    loading: false,
    variant: "default",
    hasCurrentMva: true,
  };
  it.each<[Partial<TaskAreaInputs>, string]>([
    [{ preferenceSettled: false }, "skeleton"],
    // With the view in the address the area does not wait for the preferences.
    [{ preferenceSettled: false, queryView: "text", view: "text", loading: true }, "text"],
    [{ preferenceSettled: false, queryView: "timeline", view: "timeline" }, "default"],
    [{ loading: true }, "skeleton"],
    [{ view: "text", loading: true }, "text"],
    [{ variant: "starter", hasCurrentMva: true }, "starter"],
    [{}, "default"],
    [{ hasCurrentMva: false }, "empty"],
  ])("%j shows %s", (over, expected) => {
    expect(taskAreaOf({ ...base, ...over })).toBe(expected);
  });

  it("keeps the other query keys when the view changes", () => {
    expect(taskViewHref("?from=inbox&taskView=text", "timeline")).toBe("/today?from=inbox&taskView=timeline");
    expect(taskViewHref("", "text")).toBe("/today?taskView=text");
  });
});

const item = (over: Partial<TimelineTaskItem> = {}): TimelineTaskItem => ({
  id: "a",
  title: "Write",
  status: "scheduled",
  must_do_today: false,
  next_step: {
    id: "s1",
    title: "Open file",
    ai_running: false,
    ai_quick_actions: [{ label: "Plan", action: "plan", params: { n: 1 } }],
  },
  ...over,
});

describe("row reuse on a silent refresh", () => {
  it.each<[string, Partial<TimelineTaskItem>, Partial<TimelineTaskItem>, boolean]>([
    ["identical", {}, {}, true],
    ["absent equals null", { focus_step_estimated_minutes: undefined }, { focus_step_estimated_minutes: null }, true],
    ["must-do compared as booleans", { must_do_today: undefined }, { must_do_today: false }, true],
    ["title", {}, { title: "Write more" }, false],
    ["progress", { progress_percentage: 40 }, { progress_percentage: 60 }, false],
    ["focus step text", {}, { focus_step_description: "new" }, false],
    ["time label", { time_label: "09:00" }, { time_label: "10:00" }, false],
    ["unread field", { journey_id: "j1" }, { journey_id: "j2" }, true],
    [
      "params absent equals {}",
      { next_step: { id: "s1", title: "Open file", ai_quick_actions: [{ label: "Plan", action: "plan" }] } },
      {
        next_step: {
          id: "s1",
          title: "Open file",
          ai_running: null,
          ai_quick_actions: [{ label: "Plan", action: "plan", params: {} }],
        },
      },
      true,
    ],
    [
      "params differ",
      {},
      {
        next_step: {
          id: "s1",
          title: "Open file",
          ai_running: false,
          ai_quick_actions: [{ label: "Plan", action: "plan", params: { n: 2 } }],
        },
      },
      false,
    ],
    [
      "one more quick action",
      {},
      { next_step: { id: "s1", title: "Open file", ai_running: false, ai_quick_actions: [] } },
      false,
    ],
    ["next step gone", {}, { next_step: null }, false],
    [
      "next step ai_running absent equals null",
      { next_step: { id: "s1", title: "x" } },
      { next_step: { id: "s1", title: "x", ai_running: null } },
      true,
    ],
  ])("%s", (_name, a, b, same) => {
    expect(sameTimelineItem(item(a), item(b))).toBe(same);
  });

  it("keeps equal objects and takes changed ones", () => {
    const a = item({ id: "a" });
    const b = item({ id: "b", title: "B" });
    const next = [item({ id: "b", title: "B" }), item({ id: "a", title: "A2" }), item({ id: "c" })];
    const reused = reuseItems([a, b], next, sameTimelineItem);
    expect(reused[0]).toBe(b);
    expect(reused[1]).toBe(next[1]);
    expect(reused[2]).toBe(next[2]);
    // An identical reply reuses every object.
    const same = reuseItems([a, b], [item({ id: "a" }), item({ id: "b", title: "B" })], sameTimelineItem);
    expect(same[0]).toBe(a);
    expect(same[1]).toBe(b);
  });

  it("overdue items compare four fields", () => {
    const o = { id: "o", title: "Late", scheduled_at: "2026-01-01T09:00:00Z", estimated_minutes: 30, status: "active" };
    expect(sameOverdueItem(o, { ...o, status: "in_progress" })).toBe(true);
    expect(sameOverdueItem(o, { ...o, estimated_minutes: undefined })).toBe(false);
    expect(sameOverdueItem({ ...o, estimated_minutes: undefined }, { ...o, estimated_minutes: null })).toBe(true);
  });

  it("the current MVA reuses the previous object, else the list's", () => {
    const prev = item({ id: "m" });
    const listed = item({ id: "m", title: "M2" });
    expect(reuseCurrentMva(prev, item({ id: "m" }), [])).toBe(prev);
    expect(reuseCurrentMva(prev, item({ id: "m", title: "M2" }), [listed])).toBe(listed);
    const fresh = item({ id: "m", title: "M3" });
    expect(reuseCurrentMva(prev, fresh, [listed])).toBe(fresh);
    expect(reuseCurrentMva(prev, null, [listed])).toBeNull();
  });
});

describe("AI work banner", () => {
  const now = Date.parse("2026-05-10T12:00:00Z");
  const ids = new Set(["t1"]);
  const minutesAgo = (m: number) => new Date(now - m * 60_000).toISOString();
  it.each([
    [{ current_work: { task_id: "t1", task_title: "Task", step_title: "Step" } }, { variant: "running", item: "Step" }],
    [{ current_work: { task_id: "t1", task_title: "Task", step_title: "" } }, { variant: "running", item: "Task" }],
    [{ current_work: { task_id: "other", task_title: "Task" } }, null],
    [
      { recent_completed_work: { task_id: "t1", step_title: "Done", completed_at: minutesAgo(29) } },
      { variant: "completed", item: "Done" },
    ],
    [
      { recent_completed_work: { task_id: "t1", step_title: "Done", completed_at: minutesAgo(30) } },
      { variant: "completed", item: "Done" },
    ],
    [{ recent_completed_work: { task_id: "t1", step_title: "Done", completed_at: minutesAgo(31) } }, null],
    [{ recent_completed_work: { task_id: "t1", step_title: "Done", completed_at: "not a time" } }, null],
    [
      {
        current_work: { task_id: "other" },
        recent_completed_work: { task_id: "t1", step_title: "Done", completed_at: minutesAgo(1) },
      },
      { variant: "completed", item: "Done" },
    ],
    [null, null],
  ])("%j", (status, expected) => {
    expect(aiIndicatorOf(status, ids, now)).toEqual(expected);
  });
});

describe("starter prompt", () => {
  const t = (key: string) => (key === "intro" ? "" : `<${key}>`);
  it.each([
    [3, "<opening.many>", "<step3WithExisting>"],
    [2, "<opening.some>", "<step3WithExisting>"],
    [1, "<opening.some>", "<step3WithExisting>"],
    [0, "<opening.none>", "<step3WithoutExisting>"],
  ])("%i tasks", (n, opening, step3) => {
    expect(buildStarterPrompt(t, n, "  plan the trip \n")).toBe(
      [opening, "plan the trip", "<instructionsTitle>", "<step1>", "<step2>", step3, "<step4>", "<step5>"].join("\n"),
    );
  });

  it("counts the total, else the list, else nothing", () => {
    expect(starterTaskCount({ total: 4, tasks: [] })).toBe(4);
    expect(starterTaskCount({ tasks: [1, 2] })).toBe(2);
    expect(starterTaskCount(null)).toBe(0);
  });
});

describe("default hero text", () => {
  const t = (key: string, v?: Record<string, string | number>) =>
    key === "currentTaskLabel" ? `Task: ${v?.title}` : `About ${v?.minutes} min`;
  it("joins the parts that are there", () => {
    const mva = item({
      title: "Report",
      focus_step_title: null,
      mva_title: "Outline",
      mva_estimated_minutes: 10,
      mva_description: "Three bullets",
    });
    expect(displayedStep(mva)).toBe("Outline");
    expect(heroDescription(mva, t)).toBe("Task: Report · About 10 min · Three bullets");
    expect(
      heroDescription(item({ title: "Report", focus_step_estimated_minutes: 5, mva_estimated_minutes: 10 }), t),
    ).toBe("Task: Report · About 5 min");
    expect(displayedStep(item({ title: "Report" }))).toBe("Report");
  });
});
