// At every start (a sign-in reads the account's journal): each entry whose page is not open is
// sent again when the service still holds the copy it was typed over; an entry the service
// already holds goes; one whose copy changed meanwhile waits for its page, which offers both.
// (The text view's draft needs its page's reading of the list, and a capture or a chat draft is
// put back into its field rather than sent, since sending it makes something new.)
import { inboxApi } from "@/api/operations/inbox";
import { taskApi } from "@/api/operations/tasks";
import type { Task } from "@/model/types";
import { journalConfirm, journalEntry, journalKeysWith, journalReady } from "./journal";
import { replayOf } from "./journalRules";

type Sender = (key: string, value: string) => Promise<void>;

const TASK_FIELD = /^task:([^:]+):(?:title|step:([^:]+):(title|description))$/;
const INBOX_ITEM = /^inbox:(?!capture$)(.+)$/;

async function replayTaskFields(keys: string[]): Promise<void> {
  const byTask = new Map<string, string[]>();
  for (const key of keys) {
    const taskId = TASK_FIELD.exec(key)?.[1];
    if (taskId) byTask.set(taskId, [...(byTask.get(taskId) ?? []), key]);
  }
  for (const [taskId, taskKeys] of byTask) {
    let task: Task;
    try {
      task = await taskApi.get(taskId);
    } catch {
      continue; // unreachable now: the next start, or the task's page, tries again
    }
    for (const key of taskKeys) {
      const [, , stepId, field] = TASK_FIELD.exec(key) ?? [];
      const step = stepId ? task.steps?.find((s) => s.id === stepId) : undefined;
      if (stepId && !step) continue;
      const served = step ? (field === "title" ? step.title : (step.description ?? "")) : task.title;
      const send: Sender = (k, value) =>
        step
          ? taskApi.updateStep(taskId, step.id, field === "title" ? { title: value } : { description: value || null })
          : taskApi.update(taskId, { title: value }).then(() => undefined);
      await replayOne(key, served, send);
    }
  }
}

async function replayInboxItems(keys: string[]): Promise<void> {
  for (const key of keys) {
    const itemId = INBOX_ITEM.exec(key)?.[1];
    if (!itemId) continue;
    try {
      const item = await inboxApi.get(itemId);
      await replayOne(key, item.content, (_k, content) => inboxApi.update(itemId, { content }).then(() => undefined));
    } catch {
      // unreachable now: the next start, or the inbox, tries again
    }
  }
}

async function replayOne(key: string, served: unknown, send: Sender): Promise<void> {
  const entry = journalEntry(key);
  if (!entry || typeof entry.value !== "string") return;
  const replay = replayOf(entry, served);
  if (replay === "conflict") return;
  if (replay === "resend") await send(key, entry.value);
  await journalConfirm(key, entry.value);
}

let replayedFor: string | null = null;

/** Sends again what waits in the journal of the account just opened (once per account and page life). */
export async function replayAtStart(account: string): Promise<void> {
  if (replayedFor === account) return;
  replayedFor = account;
  await journalReady();
  try {
    await replayTaskFields(journalKeysWith("task:"));
    await replayInboxItems(journalKeysWith("inbox:"));
  } catch (err) {
    console.error("Failed to send the journal again:", err instanceof Error ? err.message : String(err));
  }
}
