import { afterEach, describe, expect, it, vi } from "vitest";
import type { FocusSession } from "@/model/types";
import {
  autoStartDecision,
  dialLabel,
  elapsedAt,
  elapsedFromReply,
  focusViewOf,
  nextStepHref,
  readFocusQuery,
} from "@/pages/focus/rules";
import { completionOf, completionToast } from "@/pages/focus/completion";

const session = (status: string, task_id = "a", step_id = "b", remaining_seconds = 600): FocusSession =>
  ({
    session: { id: "f1", status, planned_duration_minutes: 25, task_id, step_id },
    remaining_seconds,
  }) as FocusSession;
const target = { taskId: "a", stepId: "b" };

describe("focus rules", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ["today-task, no session", null, "today-task", null, "before"],
    ["hero-next-action, no session", null, "hero-next-action", "start", "session"],
    ["today-task, paused match", session("paused"), "today-task", null, "session"],
    ["hero-next-action, paused match", session("paused"), "hero-next-action", "resume", "session"],
    ["running other step", session("active", "a", "c"), "hero-next-action", "start", "session"],
    ["matching, time used up", session("active", "a", "b", 0), undefined, "start", "session"],
    ["matching and running", session("active"), "focus-next-step", null, "session"],
  ] as const)("%s", (_name, reply, entry, decision, view) => {
    expect(autoStartDecision({ reply, target, entry: entry ?? null, loading: false, startFailed: false })).toBe(
      decision,
    );
    if (view !== "session" || reply)
      expect(focusViewOf({ loading: false, reply, target, entry: entry ?? null })).toBe(view);
  });

  it("resumes a session found paused on arrival, never one paused on the page", () => {
    const input = { reply: session("paused"), target, entry: "hero-next-action", loading: false, startFailed: false };
    expect(autoStartDecision(input)).toBe("resume");
    expect(autoStartDecision({ ...input, pausedHere: true })).toBeNull();
    // Another step's session is still replaced by the one asked for.
    expect(autoStartDecision({ ...input, reply: session("paused", "a", "c"), pausedHere: true })).toBe("start");
  });

  it("does not start again after a failed start, never while loading, nor beside a start the person pressed", () => {
    expect(autoStartDecision({ reply: null, target, entry: null, loading: false, startFailed: true })).toBeNull();
    expect(autoStartDecision({ reply: null, target, entry: null, loading: true, startFailed: false })).toBeNull();
    // The next step's button moves the target on and starts it itself: the previous step's
    // finished session must not make the page start the new target a second time.
    const moving = { reply: session("completed", "a", "c"), target, entry: "focus-next-step", loading: false };
    expect(autoStartDecision({ ...moving, startFailed: false })).toBe("start");
    expect(autoStartDecision({ ...moving, startFailed: false, startingHere: true })).toBeNull();
  });

  it.each([
    ["?task=a&step=b&estimatedMinutes=15", { taskId: "a", stepId: "b", estimatedMinutes: 15 }],
    ["?task_id=a&step_id=b&estimatedMinutes=0", { taskId: "a", stepId: "b", estimatedMinutes: null }],
    ["?task=a&step=&estimatedMinutes=abc", { taskId: "a", stepId: null, estimatedMinutes: null }],
  ])("reads %s", (search, expected) => {
    expect(readFocusQuery(new URLSearchParams(search))).toMatchObject(expected);
  });

  it("counts elapsed time from the reply and shows what is left", () => {
    const reply = session("active", "a", "b", 600);
    expect(elapsedFromReply(reply)).toBe(900);
    expect(dialLabel(1500, 900)).toBe("10:00");
    expect(dialLabel(1500, 1600)).toBe("00:00");
    expect(dialLabel(120 * 60, 0)).toBe("120:00");
    expect(elapsedFromReply(session("active", "a", "b", 99999))).toBe(0);
  });

  it("follows the wall clock even when the timer fires late", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-05-20T10:00:00Z"));
    const base = { elapsed: 900, atMs: Date.now(), running: true };
    // A hidden window may run its one-second timer only once a minute.
    vi.advanceTimersByTime(61_500);
    expect(elapsedAt(base, Date.now())).toBe(961);
    expect(dialLabel(1500, elapsedAt(base, Date.now()))).toBe("08:59");
    expect(elapsedAt({ ...base, running: false }, Date.now())).toBe(900);
    vi.advanceTimersByTime(700_000);
    expect(dialLabel(1500, elapsedAt(base, Date.now()))).toBe("00:00");
  });

  it("builds the next-step address with step, entry and task in that order", () => {
    expect(nextStepHref("t", "s2")).toBe("/focus?step=s2&entry=focus-next-step&task=t");
    expect(nextStepHref(null, "s2")).toBe("/focus?step=s2&entry=focus-next-step");
  });
});

describe("after a finished step", () => {
  // The translator's key stands for its text.
  const t = ((key: string) => key) as unknown as Parameters<typeof completionOf>[2];
  const go = { toToday: () => undefined, toNext: () => undefined };

  it.each([
    [
      "the whole task, with a next step named",
      { task_completed: true, next_step_id: "n", next_step_title: "Next" },
      { message: "completion.defaultTaskMessage", nextStepId: null, nextStepTitle: null, taskCompleted: true },
      "toasts.taskCompletedTitle",
    ],
    [
      "one step, with a next",
      { task_completed: false, celebration_message: "Nice", next_step_id: "n", next_step_title: "Next" },
      { message: "Nice", nextStepId: "n", nextStepTitle: "Next", taskCompleted: false },
      "toasts.stepCompletedTitle",
    ],
    [
      "one step, the last",
      { task_completed: false },
      { message: "completion.defaultStepMessage", nextStepId: null, nextStepTitle: null, taskCompleted: false },
      "toasts.stepCompletedTitle",
    ],
  ])("%s", (_name, done, completion, toastTitle) => {
    expect(completionOf(done, "a", t)).toEqual({ ...completion, taskId: "a" });
    expect(completionToast(done, t, go).title).toBe(toastTitle);
  });
});
