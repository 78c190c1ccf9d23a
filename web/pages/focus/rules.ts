// Pure rules of the focus page: the query, matching the running session with the target, the
// automatic start, the view, and the countdown's time.
import { shouldAutoStartFocusEntry } from "@/components/links/focusHref";
import type { FocusSession } from "@/model/types";

export interface FocusTarget {
  taskId: string | null;
  stepId: string | null;
}

export interface FocusQuery extends FocusTarget {
  entry: string | null;
  taskTitle: string | null;
  stepTitle: string | null;
  estimatedMinutes: number | null;
}

const nonEmpty = (v: string | null) => (v ? v : null);

export function readFocusQuery(params: URLSearchParams): FocusQuery {
  const minutesText = params.get("estimatedMinutes");
  const minutes = minutesText === null ? NaN : Number.parseInt(minutesText, 10);
  return {
    taskId: nonEmpty(params.get("task")) ?? nonEmpty(params.get("task_id")),
    stepId: nonEmpty(params.get("step")) ?? nonEmpty(params.get("step_id")),
    entry: params.get("entry"),
    taskTitle: nonEmpty(params.get("taskTitle")),
    stepTitle: nonEmpty(params.get("stepTitle")),
    estimatedMinutes: Number.isFinite(minutes) && minutes > 0 ? minutes : null,
  };
}

export const hasTarget = (t: FocusTarget) => Boolean(t.taskId || t.stepId);

export function sessionMatches(reply: FocusSession | null, target: FocusTarget): boolean {
  if (!reply?.session) return false;
  if (target.taskId && reply.session.task_id !== target.taskId) return false;
  if (target.stepId && reply.session.step_id !== target.stepId) return false;
  return true;
}

export function needsStart(reply: FocusSession | null, target: FocusTarget): boolean {
  if (!hasTarget(target)) return false;
  return !reply?.session || !sessionMatches(reply, target) || reply.remaining_seconds <= 0;
}

export type AutoStart = "resume" | "start" | null;

/**
 * What the page does by itself once it has loaded; `startFailed` is set after a failed start for this target,
 * `pausedHere` while the session stands paused by the person on this page (a session found paused on arrival is
 * resumed; one the person has just paused stays paused), `startingHere` while a start the person pressed runs
 * (it is the one start for its target).
 */
export function autoStartDecision(input: {
  reply: FocusSession | null;
  target: FocusTarget;
  entry: string | null;
  loading: boolean;
  startFailed: boolean;
  pausedHere?: boolean;
  startingHere?: boolean;
}): AutoStart {
  const { reply, target, entry, loading, startFailed, pausedHere = false, startingHere = false } = input;
  if (!hasTarget(target) || loading || startingHere || !shouldAutoStartFocusEntry(entry)) return null;
  if (sessionMatches(reply, target) && reply?.session.status === "paused") return pausedHere ? null : "resume";
  if (needsStart(reply, target) && !startFailed) return "start";
  return null;
}

export type FocusView = "loading" | "before" | "empty" | "session";

export function focusViewOf(input: {
  loading: boolean;
  reply: FocusSession | null;
  target: FocusTarget;
  entry: string | null;
}): FocusView {
  if (input.loading) return "loading";
  if (hasTarget(input.target) && !shouldAutoStartFocusEntry(input.entry) && needsStart(input.reply, input.target))
    return "before";
  if (!input.reply?.session) return "empty";
  return "session";
}

/** Seconds already focused by the service's count: planned minutes less what remains, never below 0. */
export function elapsedFromReply(reply: FocusSession): number {
  return Math.max(0, reply.session.planned_duration_minutes * 60 - reply.remaining_seconds);
}

/** The countdown's base: elapsed seconds at a wall-clock instant; running bases count on from there. */
export interface ElapsedBase {
  elapsed: number;
  atMs: number;
  running: boolean;
}

/** Elapsed seconds at `nowMs`, by the wall clock, so a throttled or hidden window never falls behind. */
export function elapsedAt(base: ElapsedBase, nowMs: number): number {
  if (!base.running) return base.elapsed;
  return base.elapsed + Math.max(0, Math.floor((nowMs - base.atMs) / 1000));
}

/** "MM:SS" of the time left (minutes may have three digits); 00:00 once the time is up. */
export function dialLabel(totalSeconds: number, elapsedSeconds: number): string {
  const left = Math.max(0, totalSeconds - elapsedSeconds);
  const minutes = Math.floor(left / 60);
  const seconds = left % 60;
  return `${String(minutes).padStart(2, "0")}:${String(seconds).padStart(2, "0")}`;
}

/** The arc's share: elapsed of total, 0 when the total is 0, at most 1. */
export function dialProgress(totalSeconds: number, elapsedSeconds: number): number {
  if (totalSeconds <= 0) return 0;
  return Math.min(1, Math.max(0, elapsedSeconds / totalSeconds));
}

/** The address that goes on with the next step: "step", "entry", then "task" when there is one. */
export function nextStepHref(taskId: string | null, stepId: string): string {
  const q = new URLSearchParams();
  q.set("step", stepId);
  q.set("entry", "focus-next-step");
  if (taskId) q.set("task", taskId);
  return "/focus?" + q.toString();
}
