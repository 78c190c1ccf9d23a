// One task as the calendar mirror receives it, and the sorted snapshot of all mirrored tasks.
import type { Task } from "@/model/types";

export interface CalendarMirrorEvent {
  id: string;
  taskId: string;
  title: string;
  notes: string;
  startAt: string;
  endAt: string;
  deepLink: string;
  updatedAt: string;
}

type MirroredTask = Pick<Task, "id" | "title" | "status" | "scheduled_at" | "updated_at"> & {
  estimated_minutes?: number | null;
  journey_title?: string | null;
  stage_title?: string | null;
  description?: string | null;
};

const DEFAULT_MINUTES = 30;

export function durationMinutes(estimated: unknown): number {
  if (typeof estimated !== "number" || !Number.isFinite(estimated)) return DEFAULT_MINUTES;
  const rounded = Math.round(estimated);
  return rounded > 0 ? rounded : DEFAULT_MINUTES;
}

export function build_calendar_mirror_event(task: MirroredTask): CalendarMirrorEvent | null {
  if (task.status !== "active" && task.status !== "in_progress") return null;
  if (!task.scheduled_at) return null;
  const start = Date.parse(task.scheduled_at);
  if (!Number.isFinite(start)) return null;
  const minutes = durationMinutes(task.estimated_minutes);
  const lines = [
    "Mirrored from Norvanta.",
    `Task ID: ${task.id}`,
    `Status: ${task.status}`,
    `Estimated duration: ${minutes} minutes`,
  ];
  if (task.journey_title) lines.push(`Journey: ${task.journey_title}`);
  if (task.stage_title) lines.push(`Stage: ${task.stage_title}`);
  if (task.description) lines.push("", task.description.trim());
  return {
    id: `task:${task.id}`,
    taskId: task.id,
    title: (task.title ?? "").trim() || "Untitled task",
    notes: lines.join("\n"),
    startAt: new Date(start).toISOString(),
    endAt: new Date(start + minutes * 60000).toISOString(),
    deepLink: `norvanta://task/${task.id}`,
    updatedAt: task.updated_at ?? "",
  };
}

/** Merges the status lists by task id (a later entry wins), maps them and sorts by start, stable. */
export function buildSnapshot(lists: MirroredTask[][]): CalendarMirrorEvent[] {
  const byId = new Map<string, MirroredTask>();
  for (const list of lists) for (const task of list) byId.set(task.id, task);
  const events: CalendarMirrorEvent[] = [];
  for (const task of byId.values()) {
    const event = build_calendar_mirror_event(task);
    if (event) events.push(event);
  }
  return events
    .map((e, i) => ({ e, i, at: Date.parse(e.startAt) }))
    .sort((a, b) => a.at - b.at || a.i - b.i)
    .map((x) => x.e);
}
