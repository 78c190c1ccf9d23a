import { describe, expect, it } from "vitest";
import { buildTaskPageHref } from "@/components/links/taskHref";
import {
  buildFocusHref,
  getTaskFocusPreview,
  getTaskFocusStepId,
  shouldAutoStartFocusEntry,
} from "@/components/links/focusHref";

describe("links", () => {
  it.each<[Parameters<typeof buildTaskPageHref>[1], string]>([
    [{}, "/task/t1"],
    [{ sourcePage: "today" }, "/task/t1?from=today"],
    [
      { autoDecompose: true, autoFocusTitle: true, sourcePage: "inbox" },
      "/task/t1?from=inbox&autoFocusTitle=1&autoDecompose=1",
    ],
    [{ autoFocusTitle: false, autoDecompose: true }, "/task/t1?autoDecompose=1"],
  ])("task page %j", (options, href) => {
    expect(buildTaskPageHref("t1", options)).toBe(href);
  });

  it("encodes the id as one path segment", () => {
    expect(buildTaskPageHref("../a b")).toBe("/task/..%2Fa%20b");
  });

  it.each<[Parameters<typeof buildFocusHref>[2], string]>([
    [{}, "/focus?task=t&step=s"],
    [
      { source: "hero-next-action", stepTitle: "Open", taskTitle: "Write", estimatedMinutes: 10 },
      "/focus?task=t&step=s&entry=hero-next-action&taskTitle=Write&stepTitle=Open&estimatedMinutes=10",
    ],
    [{ estimatedMinutes: 0 }, "/focus?task=t&step=s"],
    [{ estimatedMinutes: Number.NaN }, "/focus?task=t&step=s"],
  ])("focus page %j", (options, href) => {
    expect(buildFocusHref("t", "s", options)).toBe(href);
  });

  it("takes the focus step and preview from the first present summary", () => {
    const item = {
      title: "Write",
      focus_step_id: null,
      next_step: { id: "n", title: "Next" },
      mva_step_id: "m",
      mva_title: "M",
      mva_estimated_minutes: 7,
    };
    expect(getTaskFocusStepId(item)).toBe("n");
    expect(getTaskFocusStepId({ title: "x" })).toBeNull();
    expect(getTaskFocusPreview(item)).toEqual({ taskTitle: "Write", stepTitle: "Next", estimatedMinutes: 7 });
    expect(getTaskFocusPreview({ title: "x" })).toEqual({ taskTitle: "x", stepTitle: "x", estimatedMinutes: null });
    expect([undefined, "today-task", "hero-next-action"].map(shouldAutoStartFocusEntry)).toEqual([true, false, true]);
  });
});
