// The journal's rules on the page, apart from its I/O: the field keys, and what an entry found at a
// start (or when its page mounts) asks for, given the service's copy of the field now.

/** An entry of the journal: what was typed, and the service's copy it was typed over. */
export interface JournalEntry<T = unknown> {
  value: T;
  base: unknown;
}

/**
 * What to do with an entry, the service's copy now being `served`:
 * - "settled": the service holds the typed value (the entry goes);
 * - "resend": the service still holds the copy it was typed over (the typed value is sent again);
 * - "conflict": the service's copy changed meanwhile (both are offered, nothing is overwritten).
 */
export type Replay = "settled" | "resend" | "conflict";

/**
 * Whether two values are the same as the journal keeps them: objects by their members whatever their
 * order (the journal on disk keeps an object's members in an order of its own), a member without a
 * value as none.
 */
export function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    return a.every((item, i) => sameValue(item, b[i]));
  }
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const members = (o: Record<string, unknown>) => Object.keys(o).filter((key) => o[key] !== undefined);
  const keys = members(left);
  return keys.length === members(right).length && keys.every((key) => sameValue(left[key], right[key]));
}

export function replayOf(entry: JournalEntry, served: unknown): Replay {
  if (sameValue(entry.value, served)) return "settled";
  if (sameValue(entry.base ?? null, served ?? null)) return "resend";
  return "conflict";
}

/** The keys of the fields that write to the journal: each names a field, never holds its text. */
export const journalKeys = {
  checklist: () => "checklist:today",
  taskTitle: (taskId: string) => `task:${taskId}:title`,
  stepTitle: (taskId: string, stepId: string) => `task:${taskId}:step:${stepId}:title`,
  stepNote: (taskId: string, stepId: string) => `task:${taskId}:step:${stepId}:description`,
  taskRecord: (taskId: string) => `task:${taskId}:record`,
  inboxItem: (itemId: string) => `inbox:${itemId}`,
  inboxCapture: () => "inbox:capture",
  chatDraft: () => "chat:draft",
  displayName: () => "settings:display_name",
  personalization: () => "settings:personalization",
  journeyCreate: () => "journeys:create",
  journeyStageDialog: (journeyId: string) => `journey:${journeyId}:stage-dialog`,
  journeyTaskDialog: (journeyId: string) => `journey:${journeyId}:task-dialog`,
};
