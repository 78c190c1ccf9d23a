// The unsaved checklist draft, kept in the journal (on disk until the service holds it: it survives
// leaving the text view, a failed save and any ending of the program) and in session storage.
import type { HeaderLabels } from "../checklist";
import { WRITE_DELAY_MS, journalDrop, journalEntry, journalWrite } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";

export const DRAFT_STORAGE_KEY = "task-text-mode:today";

export interface StoredDraft {
  text: string;
  baseSnapshotAt: string | null;
  headerLabels: HeaderLabels | null;
}

function sessionStore(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.sessionStorage;
  } catch {
    return null;
  }
}

/** Reads a stored draft value: a value that is not JSON is the text itself; JSON without a text is none. */
export function parseStoredDraft(raw: string | null): StoredDraft | null {
  if (raw === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return { text: raw, baseSnapshotAt: null, headerLabels: null };
  }
  if (typeof value !== "object" || value === null) return null;
  const record = value as Record<string, unknown>;
  if (typeof record.text !== "string") return null;
  const labels = record.headerLabels as Record<string, unknown> | null | undefined;
  const headerLabels =
    labels && typeof labels === "object" && typeof labels.today === "string" && typeof labels.tomorrow === "string"
      ? { today: labels.today, tomorrow: labels.tomorrow }
      : null;
  return {
    text: record.text,
    baseSnapshotAt: typeof record.baseSnapshotAt === "string" ? record.baseSnapshotAt : null,
    headerLabels,
  };
}

function journaledDraft(): StoredDraft | null {
  const entry = journalEntry(journalKeys.checklist());
  return entry ? parseStoredDraft(JSON.stringify(entry.value)) : null;
}

// The session storage copy is written as the journal's is: off the typing path, within
// WRITE_DELAY_MS of the last key (a key would otherwise copy the whole text), and at once when
// the page goes away.
let pending: { draft: StoredDraft; timer: ReturnType<typeof setTimeout> } | null = null;

function cancelPending(): void {
  if (pending) clearTimeout(pending.timer);
  pending = null;
}

function writePending(): void {
  const draft = pending?.draft;
  cancelPending();
  if (!draft) return;
  try {
    sessionStore()?.setItem(DRAFT_STORAGE_KEY, JSON.stringify(draft));
  } catch (err) {
    console.error("Failed to store the checklist draft:", err);
  }
}

if (typeof window !== "undefined") window.addEventListener("pagehide", writePending);

/** Test hook: a copy waiting for its write is dropped. */
export function resetStoredDraftForTests(): void {
  cancelPending();
}

export function readStoredDraft(): StoredDraft | null {
  if (pending) return pending.draft;
  try {
    return parseStoredDraft(sessionStore()?.getItem(DRAFT_STORAGE_KEY) ?? null) ?? journaledDraft();
  } catch {
    return journaledDraft();
  }
}

export function writeStoredDraft(draft: StoredDraft): void {
  journalWrite(journalKeys.checklist(), draft, draft.baseSnapshotAt);
  cancelPending();
  pending = { draft, timer: setTimeout(writePending, WRITE_DELAY_MS) };
}

export function removeStoredDraft(): void {
  cancelPending();
  void journalDrop(journalKeys.checklist());
  try {
    sessionStore()?.removeItem(DRAFT_STORAGE_KEY);
  } catch {
    // Storage that cannot be reached holds nothing to remove.
  }
}

/** The service holds the draft `text` now: its copy in session storage goes (a newer one stays). */
export function forgetSentDraft(text: string): void {
  if (pending?.draft.text === text) cancelPending();
  try {
    const store = sessionStore();
    if (parseStoredDraft(store?.getItem(DRAFT_STORAGE_KEY) ?? null)?.text === text)
      store?.removeItem(DRAFT_STORAGE_KEY);
  } catch {
    // Storage that cannot be reached holds nothing to remove.
  }
}
