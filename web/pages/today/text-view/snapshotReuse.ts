// A silent reload keeps the objects that did not change, so the text view's base stays the same
// object where nothing moved.
import type { ChecklistSnapshot, ChecklistStepRecord, ChecklistSubstepRecord, ChecklistTaskRecord } from "../checklist";

function reuseSubstep(prev: ChecklistSubstepRecord | undefined, next: ChecklistSubstepRecord): ChecklistSubstepRecord {
  return prev && prev.id === next.id && prev.updated_at === next.updated_at ? prev : next;
}

function reuseList<T extends { id: string }>(
  prevList: T[] | undefined,
  nextList: T[] | undefined,
  reuse: (p: T | undefined, n: T) => T,
) {
  const byId = new Map((prevList ?? []).map((item) => [item.id, item]));
  return (nextList ?? []).map((item) => reuse(byId.get(item.id), item));
}

function reuseStep(prev: ChecklistStepRecord | undefined, next: ChecklistStepRecord): ChecklistStepRecord {
  if (!prev || prev.id !== next.id || prev.updated_at !== next.updated_at) return next;
  const substeps = reuseList(prev.substeps, next.substeps, reuseSubstep);
  const same = (prev.substeps ?? []).length === substeps.length && substeps.every((s, i) => s === prev.substeps?.[i]);
  return same ? prev : { ...next, substeps };
}

function reuseTask(prev: ChecklistTaskRecord | undefined, next: ChecklistTaskRecord): ChecklistTaskRecord {
  if (!prev || prev.id !== next.id || prev.updated_at !== next.updated_at) return next;
  const steps = reuseList(prev.steps, next.steps, reuseStep);
  const same = (prev.steps ?? []).length === steps.length && steps.every((s, i) => s === prev.steps?.[i]);
  return same ? prev : { ...next, steps };
}

export function reuseSnapshot(prev: ChecklistSnapshot | null, next: ChecklistSnapshot): ChecklistSnapshot {
  if (!prev) return next;
  return {
    ...next,
    today: reuseList(prev.today, next.today, reuseTask),
    tomorrow: reuseList(prev.tomorrow, next.tomorrow, reuseTask),
  };
}
