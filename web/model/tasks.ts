// Pure rules of the task records: completion, display status, step visibility, recurrence text.
import type { Task } from "./types";

const ACTIVE_WORDS = new Set([
  "draft",
  "active",
  "in_progress",
  "deferred",
  "scheduled",
  "overdue",
  "not_decomposed",
  "ai_running",
]);

/** The members completion is decided by; full tasks and list items both carry them. */
export interface CompletionFields {
  status?: string | null;
  completed_at?: string | null;
}

export function isTaskCompleted(task: CompletionFields | null | undefined): boolean {
  if (!task) return false;
  if (task.status === "completed") return true;
  if (!task.completed_at) return false;
  return !task.status || !ACTIVE_WORDS.has(task.status);
}

/** Makes a task that counts as completed say so; an archived one stays archived. */
export function normalizeTaskCompletion<T extends CompletionFields>(task: T): T {
  if (!isTaskCompleted(task) || task.status === "completed" || task.status === "archived") return task;
  return { ...task, status: "completed" };
}

export type TaskDisplayStatus = "completed" | "not_decomposed" | "in_progress" | "overdue" | "scheduled";

export function taskDisplayStatus(task: Task, now: Date = new Date()): TaskDisplayStatus {
  if (isTaskCompleted(task)) return "completed";
  if (task.status === "draft" || !task.steps || task.steps.length === 0) return "not_decomposed";
  if (task.status === "in_progress") return "in_progress";
  if (task.status === "active" && task.scheduled_at) {
    const at = new Date(task.scheduled_at).getTime();
    return Number.isFinite(at) && at < now.getTime() ? "overdue" : "scheduled";
  }
  return "scheduled";
}

export function isShownAtDensity(item: { min_density?: number }, density: number | undefined): boolean {
  return (item.min_density ?? 0) <= (density ?? 0);
}

export type Recurrence = "none" | "daily" | "weekly" | "weekdays";

export function buildRecurrenceCron(
  kind: Exclude<Recurrence, "none">,
  scheduledAt?: string | null,
  now: Date = new Date(),
): string {
  const parsed = scheduledAt ? new Date(scheduledAt) : now;
  const at = Number.isFinite(parsed.getTime()) ? parsed : now;
  const day = kind === "daily" ? "*" : kind === "weekdays" ? "1-5" : String(at.getDay());
  return `${at.getMinutes()} ${at.getHours()} * * ${day}`;
}

export function readRecurrence(task: Pick<Task, "is_recurring" | "recurrence_cron">): Recurrence {
  const cron = task.recurrence_cron?.trim();
  if (!task.is_recurring || !cron) return "none";
  if (cron.endsWith("* * *")) return "daily";
  if (cron.endsWith("1-5")) return "weekdays";
  return "weekly";
}
