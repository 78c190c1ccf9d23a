// Pure rules of the companion feed: entries, structured records, the filter with its semantic
// de-duplication, rebuilding a resumed session and the closing summary.

export type FeedKind = "system" | "transcript" | "assistant" | "structured_note" | "summary" | "observation" | "frame";

export interface FeedEntry {
  id: string;
  kind: FeedKind;
  title: string;
  content: string;
  createdAt: number;
}

export const RECORD_TYPES = [
  "user_intent",
  "visual_context",
  "visual_event",
  "attention_shift",
  "task_signal",
  "task_context",
  "progress_signal",
  "friction_signal",
  "next_step",
  "mode_signal",
  "summary_signal",
  "trajectory_segment",
  "generic",
] as const;
export type CompanionRecordType = (typeof RECORD_TYPES)[number];

export const RECORD_LABELS: Record<CompanionRecordType, string> = {
  user_intent: "用户表达",
  visual_context: "视觉采样",
  visual_event: "视觉片段",
  attention_shift: "分心信号",
  task_signal: "任务信号",
  task_context: "任务锚点",
  progress_signal: "推进信号",
  friction_signal: "阻力信号",
  next_step: "下一步",
  mode_signal: "模式切换",
  summary_signal: "摘要刷新",
  trajectory_segment: "会话段落",
  generic: "结构化记录",
};

export interface StructuredRecord {
  id: string;
  recordType: CompanionRecordType;
  title: string;
  content: string;
  createdAt: number;
  meta: Record<string, unknown> | null;
}

export const FEED_CAP = 80;
export const RECORD_CAP = 12;
export const SEMANTIC_WINDOW_MS = 45_000;

const rand6 = () => Math.random().toString(36).slice(2, 8).padEnd(6, "0");

export function makeEntry(kind: FeedKind, title: string, content: string, createdAt = Date.now()): FeedEntry {
  return { id: `${createdAt}-${rand6()}`, kind, title, content, createdAt };
}

export const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

export function recordTypeOf(value: unknown): CompanionRecordType {
  return RECORD_TYPES.includes(value as CompanionRecordType) ? (value as CompanionRecordType) : "generic";
}

/** A structured record from the live channel or a stored live note; null when the content is blank. */
export function makeRecord(
  fields: { content?: unknown; record_type?: unknown; title?: unknown; meta?: unknown },
  createdAt = Date.now(),
): StructuredRecord | null {
  const content = typeof fields.content === "string" ? fields.content.trim() : "";
  if (!content) return null;
  const recordType = recordTypeOf(fields.record_type);
  const title =
    typeof fields.title === "string" && fields.title.trim() ? fields.title.trim() : RECORD_LABELS[recordType];
  return {
    id: `${createdAt}-${recordType}-${rand6()}`,
    recordType,
    title,
    content,
    createdAt,
    meta: isObject(fields.meta) ? fields.meta : null,
  };
}

export function recordKey(r: Pick<StructuredRecord, "recordType" | "title" | "content" | "meta">): string {
  return `${r.recordType}:${r.title}:${r.content}:${JSON.stringify(r.meta ?? {})}`;
}

const SEMANTIC_CLASSES: readonly [string, readonly string[]][] = [
  [
    "semantic:stable_focus",
    [
      "静坐",
      "注视镜头",
      "专注等待",
      "等待互动",
      "坐姿端正",
      "书房静坐",
      "互动前",
      "准备开始互动",
      "持续注视",
      "环境稳定无干扰",
    ],
  ],
  ["semantic:speaking", ["开始说话", "开口", "正在说话", "持续表达", "主动表达"]],
  ["semantic:attention_shift", ["分心", "走神", "注意力漂移", "偏离任务", "被打断"]],
  ["semantic:away", ["离开镜头", "离开座位", "不在镜头", "起身离开", "暂时离开"]],
  ["semantic:return_to_task", ["回到任务", "恢复专注", "重新聚焦", "回到座位", "回到任务轨道"]],
  ["semantic:friction", ["卡顿", "停滞", "迟疑", "犹豫", "阻力", "困难"]],
  ["semantic:progress", ["推进", "完成", "继续执行", "开始执行", "进入任务", "回到正轨"]],
];

const STRIP = /[\s，。、“”！？：；（）"'!?,.:;()[\]{}]/g;

export function semanticKey(entry: Pick<FeedEntry, "kind" | "title" | "content">): string | null {
  if (entry.kind !== "observation" && entry.kind !== "structured_note") return null;
  const text = `${entry.title} ${entry.content}`.trim();
  if (!text) return null;
  for (const [key, words] of SEMANTIC_CLASSES) if (words.some((w) => text.includes(w))) return key;
  const norm = text.toLowerCase().replace(STRIP, "");
  return norm ? `${entry.kind}:${norm}` : null;
}

const HIDDEN_SYSTEM_TITLES = new Set([
  "已恢复陪伴会话",
  "陪伴模式已开启",
  "已切换到互动模式",
  "已切换到记录模式",
  "历史模式切换",
  "历史状态",
]);
const HIDDEN_OBSERVATIONS = [
  "陪伴流式通道已准备好",
  "已切换到互动模式",
  "已切换到记录模式",
  "正在刷新当前陪伴摘要",
  "已收到新的陪伴输入",
];

function hiddenByRule(e: FeedEntry): boolean {
  if (e.kind === "frame") return true;
  if (e.kind === "system") return HIDDEN_SYSTEM_TITLES.has(e.title);
  const content = e.content.trim();
  if (e.kind === "observation") {
    if (HIDDEN_OBSERVATIONS.some((t) => content === t || content === `${t}。`)) return true;
    if (content.startsWith("收到新的画面样本")) return true;
    return /^(记录到新的语音片段|记录到新的用户输入|记录到新的备注)[：:]/.test(content);
  }
  if (e.kind === "structured_note") {
    const title = e.title.trim();
    if (title === "模式切换") return true;
    if (/^当前已切换到(互动|记录)模式。?$/.test(content)) return true;
    return title === "视觉采样" && /^采样到.+视觉上下文/.test(content);
  }
  return false;
}

export type DedupState = Map<string, number>;

/** Whether the feed shows an entry; a shown entry with a semantic key records its time. */
export function offerEntry(entry: FeedEntry, state: DedupState): boolean {
  if (hiddenByRule(entry)) return false;
  const key = semanticKey(entry);
  if (!key) return true;
  const last = state.get(key);
  if (last !== undefined && entry.createdAt - last < SEMANTIC_WINDOW_MS) return false;
  state.set(key, entry.createdAt);
  return true;
}

/** A fresh de-duplication state seeded from entries (newest first, as the feed holds them). */
export function seedDedup(feed: readonly FeedEntry[]): DedupState {
  const state: DedupState = new Map();
  for (const e of [...feed].reverse()) {
    const key = semanticKey(e);
    if (key) state.set(key, e.createdAt);
  }
  return state;
}

export interface StoredEvent {
  event_type: string;
  source?: string;
  content?: string | null;
  payload_json?: unknown;
  created_at?: string | null;
}
export interface StoredSummary {
  summary_type: string;
  content: string;
  created_at?: string | null;
}
export interface LinkedBundle {
  events?: StoredEvent[];
  summaries?: StoredSummary[];
  stats?: { total_frame_count?: number } | null;
  window?: { event_has_more?: boolean; summary_has_more?: boolean; message_link_has_more?: boolean } | null;
}

export function storedTime(text: string | null | undefined, now = Date.now()): number {
  const t = text ? Date.parse(text) : Number.NaN;
  return Number.isNaN(t) ? now : t;
}

export function storedText(e: StoredEvent): string {
  if (typeof e.content === "string" && e.content.trim()) return e.content;
  if (e.payload_json !== undefined && e.payload_json !== null) return JSON.stringify(e.payload_json, null, 2);
  return "无附加内容";
}

const categoryOf = (e: StoredEvent) => (isObject(e.payload_json) ? e.payload_json.category : undefined);

function storedRecord(e: StoredEvent, now: number): StructuredRecord | null {
  if (categoryOf(e) !== "live_note_delta") return null;
  const p = e.payload_json as Record<string, unknown>;
  const text = storedText(e);
  if (!text.trim()) return null;
  return makeRecord(
    { content: text, record_type: p.record_type, title: p.title, meta: p.meta },
    storedTime(e.created_at, now),
  );
}

/** Feed entry of a stored event on "/companion"; null for events the feed does not show. */
export function historyEntry(e: StoredEvent, now = Date.now()): FeedEntry | null {
  const at = storedTime(e.created_at, now);
  const text = storedText(e);
  switch (e.event_type) {
    case "transcript":
      return makeEntry("transcript", "历史语音片段", text, at);
    case "user_message":
      return makeEntry("system", "历史用户输入", text, at);
    case "note": {
      const category = categoryOf(e);
      if (category === "assistant_reply") return makeEntry("assistant", "历史陪伴回应", text, at);
      const record = storedRecord(e, now);
      if (record) return makeEntry("structured_note", `历史${record.title}`, record.content, at);
      if (category === "distraction_capture") return makeEntry("system", "历史分心捕捉", text, at);
      return makeEntry("system", "历史备注", text, at);
    }
    default:
      return null;
  }
}

export interface RestoredSession {
  feed: FeedEntry[];
  distractions: string[];
  frameCount: number;
  records: StructuredRecord[];
  /** Older records stay with the service only (the review page shows them all). */
  olderKept: boolean;
}

export function restoreSession(bundle: LinkedBundle, now = Date.now()): RestoredSession {
  const events = bundle.events ?? [];
  const distractions = events
    .filter(
      (e) =>
        e.event_type === "note" &&
        categoryOf(e) === "distraction_capture" &&
        typeof e.content === "string" &&
        e.content.trim(),
    )
    .map((e) => e.content as string);
  const frameCount =
    typeof bundle.stats?.total_frame_count === "number"
      ? bundle.stats.total_frame_count
      : events.filter((e) => e.event_type === "frame_observation").length;
  const records = events
    .map((e) => storedRecord(e, now))
    .filter((r): r is StructuredRecord => r !== null)
    .sort((a, b) => b.createdAt - a.createdAt);
  const candidates: FeedEntry[] = [
    ...(bundle.summaries ?? [])
      .filter((s) => s.summary_type === "final")
      .map((s) => makeEntry("summary", "历史最终摘要", s.content, storedTime(s.created_at, now))),
    ...events.map((e) => historyEntry(e, now)).filter((x): x is FeedEntry => x !== null),
  ].sort((a, b) => a.createdAt - b.createdAt);
  const state: DedupState = new Map();
  const feed = candidates
    .filter((e) => offerEntry(e, state))
    .sort((a, b) => b.createdAt - a.createdAt)
    .slice(0, FEED_CAP);
  const w = bundle.window;
  const olderKept = Boolean(w && (w.event_has_more || w.summary_has_more || w.message_link_has_more));
  return { feed, distractions, frameCount, records, olderKept };
}

/** Title as shown: the first "历史" removed. */
export const shownTitle = (title: string) => title.replace("历史", "");

export function closingSummary(input: {
  feed: readonly FeedEntry[];
  mode: "interactive" | "record_only";
  frameCount: number;
  distractions: readonly string[];
  relatedTaskId?: string | null;
}): string {
  const lines: string[] = [];
  lines.push(
    input.relatedTaskId
      ? "这次陪伴围绕当前任务进行。"
      : input.mode === "interactive"
        ? "这次陪伴进行了一段简短互动。"
        : "这次陪伴记录了一段专注过程。",
  );
  let extra = false;
  const seen = input.feed.find((e) => (e.kind === "observation" || e.kind === "structured_note") && e.content.trim());
  if (seen) {
    lines.push(`过程里注意到：${seen.content.trim()}`);
    extra = true;
  }
  const said = input.feed
    .filter((e) => e.kind === "transcript")
    .slice(0, 2)
    .find((e) => e.content.trim());
  if (said) {
    lines.push(`你刚才说：${said.content.trim()}`);
    extra = true;
  }
  if (input.distractions.length === 1) {
    lines.push(`还记录了一个分心念头：${input.distractions[0]}`);
    extra = true;
  } else if (input.distractions.length > 1) {
    lines.push(`还记录了 ${input.distractions.length} 个分心念头，最近一个是：${input.distractions[0]}`);
    extra = true;
  }
  if (!extra && input.frameCount > 0) lines.push("过程中有持续的状态观察，但没有明显的额外变化。");
  return lines.join("\n");
}
