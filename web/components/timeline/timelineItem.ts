// Builds the display record of a row from a full task (pages that list tasks themselves).
import { isTaskCompleted } from "@/model/tasks";
import type { Task, TaskStep } from "@/model/types";
import type { TimelineTaskItem } from "./types";

export function progressPercentage(completed: number, total: number): number | null {
  if (total <= 0) return null;
  return Math.floor((completed / total) * 100 + 0.5);
}

export interface TimelineItemInputs {
  /** The display status the listing page computed. */
  status: string;
  /** The short time text the listing page computed. */
  timeLabel: string | null;
  /** The label of a row whose open step the assistant is working on. */
  aiRunningLabel: string;
}

export function toTimelineTaskItem(task: Task, inputs: TimelineItemInputs): TimelineTaskItem {
  const steps: TaskStep[] = Array.isArray(task.steps) ? task.steps : [];
  const done = steps.filter((s) => s.is_completed).length;
  const open = steps.find((s) => !s.is_completed) ?? null;
  const mva = task.mva_step_id ? (steps.find((s) => s.id === task.mva_step_id) ?? null) : null;
  const aiRunning = open?.ai_running === true;
  return {
    id: task.id,
    title: task.title,
    scheduled_at: task.scheduled_at ?? null,
    estimated_minutes: task.estimated_minutes ?? null,
    completed_at: task.completed_at ?? null,
    mva_step_id: task.mva_step_id ?? null,
    inbox_item_id: task.inbox_item_id ?? null,
    task_type: task.task_type ?? null,
    journey_id: task.journey_id ?? null,
    journey_title: task.journey_title ?? null,
    stage_id: task.stage_id ?? null,
    stage_title: task.stage_title ?? null,
    latest_record_summary: task.latest_record_summary ?? null,
    latest_recorded_at: task.latest_recorded_at ?? null,
    status: inputs.status,
    is_completed: isTaskCompleted(task),
    must_do_today: task.must_do_today === true,
    time_label: inputs.timeLabel,
    total_steps: steps.length,
    completed_steps: done,
    progress_percentage: progressPercentage(done, steps.length),
    focus_step_id: open?.id ?? null,
    focus_step_title: open?.title ?? null,
    focus_step_description: open?.description ?? null,
    focus_step_estimated_minutes: open?.estimated_minutes ?? null,
    next_step: open
      ? {
          id: open.id,
          title: open.title,
          ai_running: open.ai_running ?? null,
          ai_quick_actions: open.ai_quick_actions ?? null,
        }
      : null,
    ai_running: aiRunning,
    ai_status_label: aiRunning ? inputs.aiRunningLabel : null,
    mva_title: mva?.title ?? null,
    mva_description: mva?.description ?? null,
    mva_estimated_minutes: mva?.estimated_minutes ?? null,
    is_draft: task.status === "draft" || steps.length === 0,
  };
}
