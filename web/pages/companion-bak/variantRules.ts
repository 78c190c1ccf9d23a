// Pure rules of the simpler companion variant: its history mapping, closing summary and the texts
// of linked chat messages.
import {
  FEED_CAP,
  isObject,
  makeEntry,
  makeRecord,
  storedText,
  storedTime,
  type FeedEntry,
  type LinkedBundle,
  type StoredEvent,
  type StructuredRecord,
} from "@/components/companion/feed";

const categoryOf = (e: StoredEvent) => (isObject(e.payload_json) ? e.payload_json.category : undefined);

function liveRecord(e: StoredEvent, now: number): StructuredRecord | null {
  if (categoryOf(e) !== "live_note_delta") return null;
  const p = e.payload_json as Record<string, unknown>;
  return makeRecord(
    { content: storedText(e), record_type: p.record_type, title: p.title, meta: p.meta },
    storedTime(e.created_at, now),
  );
}

export function variantHistoryEntry(e: StoredEvent, now = Date.now()): FeedEntry {
  const at = storedTime(e.created_at, now);
  const text = storedText(e);
  switch (e.event_type) {
    case "transcript":
      return makeEntry("transcript", "历史语音片段", text, at);
    case "frame_observation":
      return makeEntry("frame", "历史画面采样", text, at);
    case "mode_change":
      return makeEntry("system", "历史模式切换", text, at);
    case "user_message":
      return makeEntry("system", "历史用户输入", text, at);
    case "note": {
      const record = liveRecord(e, now);
      if (record) return makeEntry("structured_note", `历史${record.title}`, record.content, at);
      if (categoryOf(e) === "distraction_capture") return makeEntry("system", "历史分心捕捉", text, at);
      return makeEntry("system", "历史备注", text, at);
    }
    default:
      return makeEntry("system", "历史状态", text, at);
  }
}

export interface VariantRestore {
  feed: FeedEntry[];
  distractions: string[];
  frameCount: number;
  records: StructuredRecord[];
  runningSummary: string;
  finalSummary: string;
}

/** The entry that opens a restored feed, in the person's language. */
export interface ResumeEntryText {
  title: string;
  text: string;
}

export function variantRestore(bundle: LinkedBundle, resumeText: ResumeEntryText, now = Date.now()): VariantRestore {
  const events = bundle.events ?? [];
  const summaries = bundle.summaries ?? [];
  const entries = [
    ...summaries
      .filter((s) => s.summary_type === "final")
      .map((s) => makeEntry("summary", "历史最终摘要", s.content, storedTime(s.created_at, now))),
    ...events.map((e) => variantHistoryEntry(e, now)),
  ]
    .sort((a, b) => b.createdAt - a.createdAt)
    .slice(0, FEED_CAP);
  const resume = makeEntry("system", resumeText.title, resumeText.text, now);
  const last = (type: string) => [...summaries].reverse().find((s) => s.summary_type === type)?.content ?? "";
  return {
    feed: [resume, ...entries].slice(0, FEED_CAP),
    distractions: events
      .filter(
        (e) =>
          e.event_type === "note" &&
          categoryOf(e) === "distraction_capture" &&
          typeof e.content === "string" &&
          e.content.trim(),
      )
      .map((e) => e.content as string),
    frameCount: events.filter((e) => e.event_type === "frame_observation").length,
    records: events.map((e) => liveRecord(e, now)).filter((r): r is StructuredRecord => r !== null),
    runningSummary: last("running"),
    finalSummary: last("final"),
  };
}

export function variantClosingSummary(input: {
  mode: "interactive" | "record_only";
  taskId: string | null;
  feed: readonly FeedEntry[];
  frameCount: number;
  distractions: readonly string[];
}): string {
  const lines = [
    `模式：${input.mode === "interactive" ? "互动模式" : "记录模式"}`,
    input.taskId ? `关联任务：${input.taskId}` : "关联任务：无",
    `记录条目：${input.feed.length}`,
    `采样画面帧数：${input.frameCount}`,
    `分心捕捉条数：${input.distractions.length}`,
  ];
  const transcripts = input.feed
    .filter((e) => e.kind === "transcript")
    .slice(0, 5)
    .reverse();
  if (transcripts.length) lines.push("最近语音片段：", ...transcripts.map((e) => `- ${e.content}`));
  if (input.distractions.length) lines.push("分心捕捉：", ...input.distractions.slice(0, 3).map((d) => `- ${d}`));
  return lines.join("\n");
}

/** The shown text of a linked chat message; `texts` says an unread or empty one in the person's language. */
export function linkedMessageText(
  link: {
    message?: { content?: string } | null;
    chat_message_id?: string | null;
    platform_message_id?: string | null;
    link_id?: string;
  },
  texts: { unresolved: (id: string) => string; empty: string },
): string {
  if (!link.message) {
    const id = link.chat_message_id || link.platform_message_id || link.link_id || "";
    return texts.unresolved(id.slice(0, 8));
  }
  const flat = (link.message.content ?? "").replace(/\s+/g, " ").trim();
  if (!flat) return texts.empty;
  return flat.length > 72 ? `${flat.slice(0, 72)}...` : flat;
}
