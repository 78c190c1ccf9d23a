// Pure rules of a timeline row: its kind, its AI chips and whether it is broken down yet.
import { isTaskCompleted } from "@/model/tasks";
import type { AiQuickAction } from "@/model/types";
import type { TimelineTaskItem } from "./types";

export type RowKind = "completed" | "ai_running" | "overdue" | "normal";

export function rowKind(task: TimelineTaskItem): RowKind {
  if (isTaskCompleted(task)) return "completed";
  if (task.status === "ai_running" || task.ai_running === true) return "ai_running";
  if (task.status === "overdue") return "overdue";
  return "normal";
}

export function isNotDecomposed(task: TimelineTaskItem): boolean {
  return task.status === "not_decomposed" || task.is_draft === true;
}

export const MAX_CHIPS = 3;

/** The chips a row shows: a decompose chip first for a task not broken down, then the step's actions. */
export function rowChips(task: TimelineTaskItem, decomposeLabel: string): AiQuickAction[] {
  const actions = (task.next_step?.ai_quick_actions ?? []).slice(0, MAX_CHIPS);
  const chips: AiQuickAction[] = isNotDecomposed(task)
    ? [{ label: decomposeLabel, action: "decompose", params: {} }, ...actions]
    : actions;
  return chips.filter((c) => Boolean(c.label) || Boolean(c.action)).slice(0, MAX_CHIPS);
}
