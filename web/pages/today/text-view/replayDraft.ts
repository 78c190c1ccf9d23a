// The text view's draft left in the journal (typed, then the program ended before the service
// had it), sent again at a start whatever page opens first, by the view's own rules
// (draftRules.ts). Where the tasks changed meanwhile, or the draft would not be sent as it stands,
// it waits in the journal for the text view, which shows it and offers the conflict.
import { journalConfirm, journalEntry, journalReady } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { defaultChecklistApi, runtimeTimeZone, type ChecklistApi } from "./checklistApi";
import { draftAtStart } from "./draftRules";
import { forgetSentDraft, parseStoredDraft } from "./draftStorage";

export async function replayChecklistDraft(api: ChecklistApi = defaultChecklistApi): Promise<void> {
  await journalReady();
  const key = journalKeys.checklist();
  const entry = journalEntry(key);
  const stored = entry ? parseStoredDraft(JSON.stringify(entry.value)) : null;
  if (!entry || !stored) return;
  const next = draftAtStart(stored, await api.getDaySections(runtimeTimeZone()));
  if (next.kind === "wait") return;
  if (next.kind === "send") {
    const reply = await api.batchTreeMutate(next.request);
    // The tasks changed just before: the view offers both when it opens.
    if (reply.status === "conflict") return;
  }
  await journalConfirm(key, entry.value);
  forgetSentDraft(stored.text);
}
