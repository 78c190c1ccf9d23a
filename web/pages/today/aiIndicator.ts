// The banner about the assistant's work on one of the shown tasks.

export interface AiStatus {
  current_work?: { task_id?: string | null; task_title?: string | null; step_title?: string | null } | null;
  recent_completed_work?: { task_id?: string | null; step_title?: string | null; completed_at?: string | null } | null;
}

export const RECENT_AI_WORK_MS = 1_800_000;

export type AiIndicator = { variant: "running" | "completed"; item: string } | null;

export function aiIndicatorOf(
  status: AiStatus | null | undefined,
  relevantIds: ReadonlySet<string>,
  now: number,
): AiIndicator {
  if (!status) return null;
  const current = status.current_work;
  if (current && current.task_id && relevantIds.has(current.task_id)) {
    return { variant: "running", item: current.step_title || current.task_title || "" };
  }
  const recent = status.recent_completed_work;
  if (recent && recent.task_id && relevantIds.has(recent.task_id) && recent.completed_at) {
    const at = Date.parse(recent.completed_at);
    if (Number.isFinite(at) && now - at <= RECENT_AI_WORK_MS)
      return { variant: "completed", item: recent.step_title ?? "" };
  }
  return null;
}
