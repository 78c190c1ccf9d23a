// Silent refreshes keep the previous task objects where nothing visible changed, so unchanged
// rows are not redrawn.
import type { TimelineTaskItem } from "@/components/timeline";

const SAME_FIELDS = [
  "id",
  "title",
  "status",
  "is_completed",
  "scheduled_at",
  "time_label",
  "estimated_minutes",
  "completed_at",
  "progress_percentage",
  "total_steps",
  "completed_steps",
  "ai_running",
  "ai_status_label",
  "mva_step_id",
  "mva_title",
  "mva_description",
  "focus_step_id",
  "focus_step_title",
  "focus_step_description",
  "focus_step_estimated_minutes",
  "is_draft",
  "inbox_item_id",
] as const;

const norm = (v: unknown) => (v === undefined ? null : v);

function sameQuickActions(a: TimelineTaskItem["next_step"], b: TimelineTaskItem["next_step"]): boolean {
  const x = a?.ai_quick_actions ?? [];
  const y = b?.ai_quick_actions ?? [];
  if (x.length !== y.length) return false;
  return x.every((qa, i) => {
    const other = y[i];
    return (
      norm(qa.label) === norm(other.label) &&
      norm(qa.action) === norm(other.action) &&
      JSON.stringify(qa.params ?? {}) === JSON.stringify(other.params ?? {})
    );
  });
}

/** Equal in everything a row shows. */
export function sameTimelineItem(a: TimelineTaskItem, b: TimelineTaskItem): boolean {
  for (const key of SAME_FIELDS) if (norm(a[key]) !== norm(b[key])) return false;
  if (Boolean(a.must_do_today) !== Boolean(b.must_do_today)) return false;
  const sa = a.next_step ?? null;
  const sb = b.next_step ?? null;
  if (
    norm(sa?.id) !== norm(sb?.id) ||
    norm(sa?.title) !== norm(sb?.title) ||
    norm(sa?.ai_running) !== norm(sb?.ai_running)
  )
    return false;
  return sameQuickActions(sa, sb);
}

export interface OverdueItem {
  id: string;
  title: string;
  scheduled_at?: string | null;
  estimated_minutes?: number | null;
  [extra: string]: unknown;
}

export function sameOverdueItem(a: OverdueItem, b: OverdueItem): boolean {
  return (
    a.id === b.id &&
    a.title === b.title &&
    norm(a.scheduled_at) === norm(b.scheduled_at) &&
    norm(a.estimated_minutes) === norm(b.estimated_minutes)
  );
}

/** The new list, with each item replaced by the previous object of the same id when they are equal. */
export function reuseItems<T extends { id: string }>(
  previous: readonly T[] | undefined,
  next: readonly T[],
  same: (a: T, b: T) => boolean,
): T[] {
  if (!previous || previous.length === 0) return [...next];
  const byId = new Map(previous.map((p) => [p.id, p]));
  return next.map((item) => {
    const old = byId.get(item.id);
    return old && same(old, item) ? old : item;
  });
}

/** The new current MVA: the previous one when equal, else the reused list item of that id when equal. */
export function reuseCurrentMva(
  previous: TimelineTaskItem | null | undefined,
  next: TimelineTaskItem | null | undefined,
  reusedTasks: readonly TimelineTaskItem[],
): TimelineTaskItem | null {
  if (!next) return null;
  if (previous && previous.id === next.id && sameTimelineItem(previous, next)) return previous;
  const listed = reusedTasks.find((t) => t.id === next.id);
  if (listed && sameTimelineItem(listed, next)) return listed;
  return next;
}
