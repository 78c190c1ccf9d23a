// Pure rules of the assistant chat: phase texts, tool labels, error texts, the active turn in a
// history, the composer context, and merging attachments and device runs into a reply.
import type { ChatArtifact, ChatContext, ChatMessage, UploadAttachment } from "@/model/types";
import { sameAttachment } from "@/components/attachments/attachmentRules";
import type { ActiveTurn, PanelMessage } from "./types";

export const CHAT_PHASES = [
  "loading_history",
  "starting",
  "building_context",
  "submitting_task",
  "retrieving_context",
  "planning",
  "step_running",
  "running",
  "tool_batch_running",
  "tool_running",
  "content_attempt_requested",
  "content_attempt_running",
  "replanning",
  "retrying",
  "routing",
  "response",
  "done",
  "tool_failed_observed",
  "step_think_pending",
  "step_think_continue",
  "step_think_preserved_effect",
  "max_steps_exceeded",
  "resumed",
  "rejected",
  "failed",
] as const;

/** Phases after which the step being drafted is no longer shown. */
export const DRAFT_CLEARING_PHASES = new Set([
  "response",
  "done",
  "replanning",
  "step_think_preserved_effect",
  "max_steps_exceeded",
  "rejected",
  "failed",
]);

export interface Translate {
  (key: string, values?: Record<string, string | number>): string;
  has(key: string): boolean;
}

export function toolLabel(tool: string | undefined, t: Translate): string {
  const name = (tool ?? "").trim();
  if (!name) return t("toolFallback");
  if (t.has(`toolLabels.${name}`)) return t(`toolLabels.${name}`);
  const bare = name.replace(/^kelvra_/, "");
  return (bare === "artifact_store" ? "artifact store" : bare).split("_").join(" ");
}

export interface PhaseInfo {
  title?: string;
  tool?: string;
}

/** The line under the reply for a phase; undefined leaves the current line as it is. */
export function statusTextFor(
  phase: string,
  info: PhaseInfo | undefined,
  replyHasContent: boolean,
  t: Translate,
): string | undefined {
  if (phase === "done" && replyHasContent) return undefined;
  if (phase === "tool_failed_observed" && info?.tool)
    return t("thinking.toolFailedObservedWithLabel", { tool: toolLabel(info.tool, t) });
  const label = (CHAT_PHASES as readonly string[]).includes(phase) ? t(`thinking.${phase}`) : phase;
  if (info?.title) return `${label} ${info.title}`;
  if (phase === "tool_running" && info?.tool)
    return t("thinking.toolRunningWithLabel", { tool: toolLabel(info.tool, t) });
  return label || `${phase}...`;
}

const TRACE_SUFFIX = /\s*\(trace_id=[^)]*\)\s*$/i;

export function formatErrorText(text: string | undefined, prefix: string, unknown: string): string {
  const raw = (text ?? "").trim();
  if (!raw) return `${prefix}${unknown}`;
  const clean = raw.replace(TRACE_SUFFIX, "").trim();
  return clean.startsWith(prefix) ? clean : `${prefix}${clean}`;
}

export function historyMessage(m: ChatMessage): PanelMessage {
  const id = typeof m.id === "string" && m.id.trim() !== "" ? m.id : `history-message-${m.created_at}-${m.role}`;
  return { ...m, id } as PanelMessage;
}

const isInProgress = (m: PanelMessage) => {
  const status = (m.delivery_status ?? "").trim().toLowerCase();
  return m.role === "assistant" && !!m.turn_id && (status === "queued" || status === "streaming");
};

/** Takes the newest queued or streaming assistant reply out of the list as the turn to follow. */
export function extractActiveTurn(
  messages: PanelMessage[],
  now: number,
): { messages: PanelMessage[]; active?: ActiveTurn } {
  let index = -1;
  for (let i = messages.length - 1; i >= 0; i--) {
    if (isInProgress(messages[i])) {
      index = i;
      break;
    }
  }
  if (index < 0) return { messages };
  const reply = messages[index];
  let user: PanelMessage | undefined;
  for (let i = index - 1; i >= 0; i--) {
    if (messages[i].role === "user") {
      user = messages[i];
      break;
    }
  }
  const started = Date.parse((user ?? reply).created_at ?? "");
  const active: ActiveTurn = {
    turnId: String(reply.turn_id),
    context: reply.context ?? user?.context,
    userMessage: user?.content ?? "",
    startedAt: Number.isFinite(started) ? started : now,
    content: reply.content ?? "",
    assistantMessageId: reply.id,
    assistantAttachments: [...(reply.attachments ?? [])],
    assistantArtifacts: [...(reply.artifacts ?? [])],
    deliveryStatus: reply.delivery_status,
  };
  return { messages: messages.filter((_, i) => i !== index), active };
}

/** The context a reloaded conversation continues with: only a today-starter context carries over. */
export function resumeContext(messages: PanelMessage[]): ChatContext | undefined {
  for (let i = messages.length - 1; i >= 0; i--) {
    const context = messages[i].context;
    if (context) return context.source === "today_starter" ? context : undefined;
  }
  return undefined;
}

export function contextTargetLine(context: ChatContext | undefined): string | undefined {
  if (!context || context.source === "today_starter") return undefined;
  const line = [context.task_title, context.step_title].filter((v) => typeof v === "string" && v !== "").join(" · ");
  return line || undefined;
}

export function addAttachment(list: UploadAttachment[], attachment: UploadAttachment): UploadAttachment[] {
  return list.some((a) => sameAttachment(a, attachment)) ? list : [...list, attachment];
}

/** Adds a device run, replacing one with the same run id, skipping an identical artifact. */
export function addDeviceRun(list: ChatArtifact[], run: ChatArtifact): ChatArtifact[] {
  const runId = (run as { run_id?: unknown }).run_id;
  const existing = list.findIndex(
    (a) => a.artifact_type === "device_run" && (a as { run_id?: unknown }).run_id === runId,
  );
  if (existing >= 0) return list.map((a, i) => (i === existing ? run : a));
  const text = JSON.stringify(run);
  return list.some((a) => JSON.stringify(a) === text) ? list : [...list, run];
}

export function attachmentsOfArtifacts(artifacts: ChatArtifact[], into: UploadAttachment[] = []): UploadAttachment[] {
  let out = into;
  for (const artifact of artifacts) {
    if (artifact.artifact_type !== "attachment") continue;
    const a = (artifact as { attachment?: unknown }).attachment as UploadAttachment | undefined;
    if (a && typeof a === "object" && a.filename && a.file_path) out = addAttachment(out, a);
  }
  return out;
}

let localCounter = 0;
/** An id for a message made in the panel. */
export function localMessageId(prefix = "local-chat-message", given?: string): string {
  if (given && given.trim() !== "") return given;
  localCounter += 1;
  return `${prefix}-${Date.now()}-${localCounter}`;
}

export const ID_LOOKUP_WINDOW_MS = 120000;
export const ID_LOOKUP_WAITS_MS = [150, 300, 450];

/** The newest user and assistant messages that match a finished exchange. */
export function matchExchangeIds(
  messages: ChatMessage[],
  sent: { text: string; context?: ChatContext; sentAt: number },
  reply: string,
): { userMessageId?: string; assistantMessageId?: string } {
  const recent = messages.filter((m) => {
    const at = Date.parse(m.created_at ?? "");
    return !Number.isFinite(at) || at >= sent.sentAt - ID_LOOKUP_WINDOW_MS;
  });
  const contextText = JSON.stringify(sent.context ?? null);
  let userMessageId: string | undefined;
  let assistantMessageId: string | undefined;
  for (const m of recent) {
    if (m.role === "user" && m.content === sent.text && JSON.stringify(m.context ?? null) === contextText)
      userMessageId = m.id;
    if (m.role === "assistant" && m.content === reply) assistantMessageId = m.id;
  }
  return { userMessageId, assistantMessageId };
}
