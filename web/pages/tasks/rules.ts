// Pure rules of the task list: buckets, order, labels, search statuses and sections.
import { isTaskCompleted } from "@/model/tasks";
import type { Task } from "@/model/types";

export const BUCKETS = ["active", "draft", "deferred", "completed", "archived"] as const;
export type Bucket = (typeof BUCKETS)[number];
export type TaskFilter = "all" | Bucket;
export const FILTERS: readonly TaskFilter[] = ["all", ...BUCKETS];
export const PAGED_BUCKETS: readonly Bucket[] = ["completed", "archived"];
export const MORE_PAGE = 50;

/** The list requests of a full load: [bucket, status, limit]. */
export const LOAD_REQUESTS: ReadonlyArray<readonly [Bucket, string, number]> = [
  ["active", "active", 200],
  ["active", "in_progress", 200],
  ["draft", "draft", 200],
  ["deferred", "deferred", 200],
  ["completed", "completed", 50],
  ["archived", "archived", 50],
];

const timeOf = (t: Task) => {
  const ms = t.scheduled_at ? new Date(t.scheduled_at).getTime() : NaN;
  return Number.isFinite(ms) ? ms : null;
};
const updatedOf = (t: Task) => {
  const ms = t.updated_at ? new Date(t.updated_at).getTime() : NaN;
  return Number.isFinite(ms) ? ms : 0;
};

/** Scheduled time ascending, unscheduled last; ties by `updated_at`, newest first. */
export function compareTasks(a: Task, b: Task): number {
  const ta = timeOf(a);
  const tb = timeOf(b);
  if (ta !== null && tb !== null && ta !== tb) return ta - tb;
  if (ta !== null && tb === null) return -1;
  if (ta === null && tb !== null) return 1;
  return updatedOf(b) - updatedOf(a);
}

export const sortBucket = (tasks: Task[]) => [...tasks].sort(compareTasks);

/** Merges lists by id (the first copy of an id wins). */
export function mergeById(...lists: Task[][]): Task[] {
  const seen = new Map<string, Task>();
  for (const list of lists) for (const t of list) if (!seen.has(t.id)) seen.set(t.id, t);
  return [...seen.values()];
}

export type TimeLabel =
  | { kind: "completedAt"; date: string }
  | { kind: "time"; text: string }
  | { kind: "waitingDecompose" | "deferred" | "archived" | "readyAnytime" };

export function timeLabelOf(task: Task, format: (iso: string) => string | undefined): TimeLabel {
  if (isTaskCompleted(task) && task.completed_at)
    return { kind: "completedAt", date: format(task.completed_at) ?? task.completed_at };
  if (task.scheduled_at) return { kind: "time", text: format(task.scheduled_at) ?? task.scheduled_at };
  if (task.status === "draft" || !task.steps || task.steps.length === 0) return { kind: "waitingDecompose" };
  if (task.status === "deferred") return { kind: "deferred" };
  if (task.status === "archived") return { kind: "archived" };
  return { kind: "readyAnytime" };
}

/** The status key of a search: none for "all", both open statuses for "active", else the filter itself. */
export function searchStatuses(filter: TaskFilter): string[] {
  if (filter === "all") return [];
  if (filter === "active") return ["active", "in_progress"];
  return [filter];
}

export interface BucketState {
  tasks: Task[];
  total: number;
}

export interface SectionPlan {
  key: TaskFilter;
  tasks: Task[];
  total: number;
  collapsed: boolean;
}

/** The sections without a query: filter "all" keeps buckets with tasks, any other filter its own bucket. */
export function sectionsOf(buckets: Record<Bucket, BucketState>, filter: TaskFilter): SectionPlan[] {
  return BUCKETS.filter((b) => (filter === "all" ? buckets[b].total > 0 : b === filter)).map((b) => ({
    key: b,
    tasks: buckets[b].tasks,
    total: buckets[b].total,
    collapsed: b === "completed" || b === "archived",
  }));
}

export const canLoadMore = (bucket: Bucket, state: BucketState) =>
  PAGED_BUCKETS.includes(bucket) && state.tasks.length < state.total;
