// Pure rules of the companion session review: records from events, counts, the focus arc and texts.
import { isObject, recordTypeOf, type CompanionRecordType } from "@/components/companion/feed";

export interface DetailEvent {
  id?: string;
  event_type: string;
  source?: string;
  content?: string | null;
  payload_json?: unknown;
  created_at?: string | null;
}

export interface DetailRecord {
  recordType: CompanionRecordType;
  /** Title from the payload; null means the type's label. */
  title: string | null;
  /** Content; null means the "no content" text. */
  content: string | null;
  createdAt: string | null;
  meta: Record<string, unknown> | null;
}

export const RECORD_TYPE_KEYS: Record<CompanionRecordType, string> = {
  user_intent: "userIntent",
  visual_context: "visualContext",
  visual_event: "visualEvent",
  attention_shift: "attentionShift",
  task_signal: "taskSignal",
  task_context: "taskContext",
  progress_signal: "progressSignal",
  friction_signal: "frictionSignal",
  next_step: "nextStep",
  mode_signal: "modeSignal",
  summary_signal: "summarySignal",
  trajectory_segment: "trajectorySegment",
  generic: "generic",
};

export function detailRecords(events: readonly DetailEvent[]): DetailRecord[] {
  return events.flatMap((e) => {
    if (e.event_type !== "note" || !isObject(e.payload_json) || e.payload_json.category !== "live_note_delta")
      return [];
    const p = e.payload_json;
    return [
      {
        recordType: recordTypeOf(p.record_type),
        title: typeof p.title === "string" && p.title.trim() ? p.title.trim() : null,
        content: e.content ? e.content : null,
        createdAt: e.created_at ?? null,
        meta: isObject(p.meta) ? p.meta : null,
      },
    ];
  });
}

export function detailCounts(events: readonly DetailEvent[], records: readonly DetailRecord[]) {
  const of = (t: CompanionRecordType) => records.filter((r) => r.recordType === t).length;
  return {
    transcripts: events.filter((e) => e.event_type === "transcript").length,
    frameSamples: events.filter((e) => e.event_type === "frame_observation").length,
    visualEvents: of("visual_event"),
    trajectory: of("trajectory_segment"),
    progress: of("progress_signal"),
    friction: of("friction_signal") + of("attention_shift"),
  };
}

/** The focus arc: the trajectory titles joined by arrows, else the catalog key of the pattern. */
export function focusArc(
  records: readonly DetailRecord[],
  label: (t: CompanionRecordType) => string,
): { arc: string; chips: string[] } | { key: string } {
  const segments = records.filter((r) => r.recordType === "trajectory_segment");
  if (segments.length) {
    const titles = segments.map((r) => r.title ?? label(r.recordType));
    return { arc: titles.join(" -> "), chips: titles.slice(-3) };
  }
  const has = (t: CompanionRecordType) => records.some((r) => r.recordType === t);
  if (has("attention_shift") && has("progress_signal")) return { key: "focusArc.attentionAndProgress" };
  if (has("attention_shift")) return { key: "focusArc.attentionDominant" };
  if (has("friction_signal")) return { key: "focusArc.frictionHigh" };
  if (has("progress_signal")) return { key: "focusArc.progressStable" };
  return { key: "focusArc.noPattern" };
}

export function finalSummaryOf(summaries: readonly { summary_type: string; content: string }[]): string | null {
  const last = (type: string) => [...summaries].reverse().find((s) => s.summary_type === type)?.content;
  return last("final") ?? last("running") ?? null;
}

/** A source message's text: white space made single, trimmed, cut to 140 characters. Null when empty. */
export function sourceText(text: string): string | null {
  const flat = text.replace(/\s+/g, " ").trim();
  if (!flat) return null;
  return flat.length > 140 ? `${flat.slice(0, 140)}...` : flat;
}

export function eventBody(e: DetailEvent): string {
  if (e.content) return e.content;
  return JSON.stringify(e.payload_json ?? {}, null, 2);
}
