// Reordering the visible steps of a task while hidden steps keep their places.
import type { TaskStep } from "@/model/types";

export interface StepOrderChange {
  stepId: string;
  order: number;
}

/**
 * The steps in their new order (every step's `order` is its position from 0) and the steps whose
 * position changed; null when the ids do not match the task's steps or nothing moved.
 */
export function reorderVisibleSteps(
  steps: readonly TaskStep[],
  visibleIdsInNewOrder: readonly string[],
): { steps: TaskStep[]; changes: StepOrderChange[] } | null {
  const sorted = [...steps].sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
  const byId = new Map(sorted.map((s) => [s.id, s]));
  const visible: TaskStep[] = [];
  for (const id of visibleIdsInNewOrder) {
    const step = byId.get(id);
    if (!step) return null;
    visible.push(step);
  }
  const visibleIds = new Set(visibleIdsInNewOrder);
  let next = 0;
  const placed = sorted.map((step) => (visibleIds.has(step.id) ? visible[next++] : step));
  const changes: StepOrderChange[] = [];
  const result = placed.map((step, position) => {
    if ((step.order ?? 0) !== position) changes.push({ stepId: step.id, order: position });
    return { ...step, order: position };
  });
  if (changes.length === 0) return null;
  return { steps: result, changes };
}

/** Moves one id to the index of another (the list a drop over another step produces). */
export function moveId(ids: readonly string[], activeId: string, overId: string): string[] {
  const from = ids.indexOf(activeId);
  const to = ids.indexOf(overId);
  if (from < 0 || to < 0 || from === to) return [...ids];
  const out = [...ids];
  out.splice(from, 1);
  out.splice(to, 0, activeId);
  return out;
}
