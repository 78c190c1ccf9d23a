// Pure rules of the arrange dialog: the lists shown before the service answers, the messages, and
// what a confirmation sends.
import type { TimelineTaskItem } from "@/components/timeline";
import type { OverdueItem } from "../rowReuse";

export type ArrangeMode = "reschedule" | "optimize";
export type ArrangePhase = "idle" | "previewing" | "ready" | "applying";

export function overdueDisplayTask(task: OverdueItem, overdueLabel: string): TimelineTaskItem {
  return {
    id: task.id,
    title: task.title,
    scheduled_at: task.scheduled_at ?? null,
    estimated_minutes: task.estimated_minutes ?? null,
    status: "overdue",
    time_label: overdueLabel,
    is_completed: false,
    completed_at: null,
    progress_percentage: null,
    total_steps: 0,
    completed_steps: 0,
    next_step: null,
    ai_running: false,
    ai_status_label: null,
    mva_step_id: null,
    focus_step_id: null,
    task_type: "action",
    journey_id: null,
    journey_title: null,
  };
}

export function localRescheduleList(
  overdue: OverdueItem[],
  today: TimelineTaskItem[],
  includeToday: boolean,
  overdueLabel: string,
): TimelineTaskItem[] {
  const list = overdue.map((t) => overdueDisplayTask(t, overdueLabel));
  if (!includeToday) return list;
  const ids = new Set(list.map((t) => t.id));
  return [...list, ...today.filter((t) => !ids.has(t.id))];
}

export function localOptimizeList(today: TimelineTaskItem[]): TimelineTaskItem[] {
  return today.filter((t) => t.is_completed !== true && !t.completed_at && t.status !== "completed");
}

export function rescheduleMessageKey(count: number, includeToday: boolean): { key: string; count?: number } {
  if (count === 0) return { key: "arrange.reschedule.empty" };
  return includeToday
    ? { key: "arrange.reschedule.withTodayTasks", count }
    : { key: "arrange.reschedule.overdueOnly", count };
}

export function confirmedTasksOf(list: TimelineTaskItem[]): Array<{ id: string; scheduled_at: string }> {
  return list
    .filter((t) => typeof t.scheduled_at === "string" && t.scheduled_at !== "")
    .map((t) => ({ id: t.id, scheduled_at: t.scheduled_at as string }));
}
