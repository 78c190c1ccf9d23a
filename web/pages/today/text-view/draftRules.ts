// The text view's rules for a draft, apart from its I/O: taking a stored draft back over the
// service's tasks, preparing a text for its save, and what a draft found at a start asks for. The
// text view and the start's replay use the same rules, so a draft is sent the same way by both.
import {
  baseAlternatives,
  diffChecklist,
  documentLabels,
  draftAlternatives,
  normalizeHeaders,
  renderSnapshot,
  type ChecklistDiagnostic,
  type ChecklistDocument,
  type ChecklistMutationRequest,
  type ChecklistSnapshot,
  type DescribeDiagnostic,
  type HeaderLabels,
} from "../checklist";
import type { StoredDraft } from "./draftStorage";

/** A stored draft taken back over the service's tasks. */
export interface RestoredDraft {
  /** The draft's text under the current labels. */
  text: string;
  /** The tasks' version the draft was typed over. */
  baseSnapshotAt: string;
  /** The tasks changed since the draft was typed: it must not be saved over them. */
  conflict: boolean;
}

/**
 * The stored draft over `baseDoc` (the service's `snapshot` drawn with `labels`); null when the
 * draft holds the text the service holds already. A draft that names no version was typed over
 * the tasks as they are.
 */
export function restoreDraft(
  stored: StoredDraft,
  snapshot: ChecklistSnapshot,
  baseDoc: ChecklistDocument,
  labels: HeaderLabels,
): RestoredDraft | null {
  const text = normalizeHeaders(stored.text, labels, draftAlternatives(stored.headerLabels));
  if (text === baseDoc.text) return null;
  const baseSnapshotAt = stored.baseSnapshotAt ?? snapshot.server_snapshot_at;
  return { text, baseSnapshotAt, conflict: snapshot.server_snapshot_at !== baseSnapshotAt };
}

export interface PreparedSave {
  /** The text with its headers under the current labels. */
  text: string;
  /** What to send; null when the text asks for no change. */
  request: ChecklistMutationRequest | null;
  /** Lines that keep the text from being sent. */
  diagnostics: ChecklistDiagnostic[];
}

/** The save of `text` over `baseDoc` (the tasks' version `baseSnapshotAt`, in `timeZone`). */
export function prepareSave(
  baseDoc: ChecklistDocument,
  text: string,
  labels: HeaderLabels,
  baseSnapshotAt: string,
  timeZone: string,
  describe: DescribeDiagnostic,
): PreparedSave {
  const normalized = normalizeHeaders(text, labels, baseAlternatives(documentLabels(baseDoc), labels));
  const result = diffChecklist(baseDoc, normalized, labels, baseSnapshotAt, timeZone, describe);
  return { text: normalized, request: result.request, diagnostics: result.diagnostics };
}

/**
 * What a draft found at a start asks for, the service's tasks being `snapshot`:
 * - "settled": the service holds the draft's text (the draft goes);
 * - "send": the service still holds the version it was typed over, and the text makes a clean
 *   request (sent as the text view sends it);
 * - "wait": anything else (the tasks changed meanwhile, a line the view would not send, a draft
 *   that names no version or labels): it waits for the text view, which shows it and offers
 *   the conflict; nothing is sent over the service's copy.
 */
export type DraftAtStart =
  | { kind: "settled" }
  | { kind: "send"; request: ChecklistMutationRequest }
  | { kind: "wait"; reason: "conflict" | "diagnostics" | "no_change" | "unknown_base" };

export function draftAtStart(stored: StoredDraft, snapshot: ChecklistSnapshot): DraftAtStart {
  // The labels the draft was typed with: its header lines are read with them.
  const labels = stored.headerLabels;
  if (!labels || !stored.baseSnapshotAt) return { kind: "wait", reason: "unknown_base" };
  const baseDoc = renderSnapshot(snapshot, labels);
  const restored = restoreDraft(stored, snapshot, baseDoc, labels);
  if (!restored) return { kind: "settled" };
  if (restored.conflict) return { kind: "wait", reason: "conflict" };
  const save = prepareSave(baseDoc, restored.text, labels, restored.baseSnapshotAt, snapshot.timezone, (code) => code);
  if (save.diagnostics.length > 0) return { kind: "wait", reason: "diagnostics" };
  if (!save.request) return { kind: "wait", reason: "no_change" };
  return { kind: "send", request: save.request };
}
