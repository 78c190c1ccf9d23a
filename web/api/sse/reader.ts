// Reading an event stream body: bytes to frames, with the chat-turn and generic dispatch.
import { frameEventId, SseFrameSplitter, type SseFrame } from "./frames";

/** The words a failed background task reports when it names no reason; the page shows its own text for them. */
export const TASK_FAILED_TEXT = "后台任务执行失败";

/** Calls onFrame for every complete frame of the body; returns when the body ends or onFrame says stop. */
export async function readFrames(
  body: ReadableStream<Uint8Array>,
  onFrame: (frame: SseFrame) => "stop" | void,
): Promise<"stopped" | "ended"> {
  const reader = body.getReader();
  const decoder = new TextDecoder("utf-8");
  const splitter = new SseFrameSplitter();
  let stopped = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      const text = done ? decoder.decode() : decoder.decode(value, { stream: true });
      for (const frame of splitter.push(text)) {
        if (frame.data === undefined) continue;
        if (onFrame(frame) === "stop") {
          stopped = true;
          return "stopped";
        }
      }
      if (done) return "ended";
    }
  } finally {
    if (stopped) reader.cancel().catch(() => {});
    reader.releaseLock();
  }
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const num = (v: unknown): number | undefined => (typeof v === "number" ? v : undefined);
const bool = (v: unknown): boolean | undefined => (typeof v === "boolean" ? v : undefined);

function compact<T extends Record<string, unknown>>(record: T): Partial<T> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(record)) if (v !== undefined) out[k] = v;
  return out as Partial<T>;
}

// ---- generic reader ----

export interface GenericStreamHandlers {
  onEventId?: (id: string) => void;
  onEvent?: (event: {
    eventId: string | undefined;
    rawData: string;
    payload: Record<string, unknown> | undefined;
  }) => void;
  onError?: (message: string) => void;
  onDone?: () => void;
}

export async function readGenericStream(
  body: ReadableStream<Uint8Array> | null,
  handlers: GenericStreamHandlers,
): Promise<void> {
  if (!body) {
    handlers.onError?.("No response body");
    return;
  }
  await readFrames(body, (frame) => {
    const raw = (frame.data ?? "").trim();
    if (raw === "[DONE]") return "stop";
    const parsed = parseJson(raw);
    const payload = parsed.ok && isObj(parsed.value) ? parsed.value : undefined;
    const eventId = frameEventId(frame, payload);
    if (eventId !== undefined) handlers.onEventId?.(eventId);
    handlers.onEvent?.({ eventId, rawData: raw, payload });
  });
  handlers.onDone?.();
}

// ---- chat-turn reader ----

export interface ChatSnapshot {
  content: string;
  deliveryStatus?: string;
  artifacts?: unknown[];
  assistantMessageId?: string;
  finalizedAt?: string;
  stepComplete?: boolean;
}

export interface ChatTurnHandlers {
  onEventId?: (id: string) => void;
  onMeta?: (data: Record<string, unknown>, info: { routingInfo: unknown; traceId: unknown }) => void;
  onStatus?: (phase: string, details?: Record<string, unknown>) => void;
  onSuspend?: (message: string, snapshotId: string) => void;
  onSnapshot?: (snapshot: ChatSnapshot) => void;
  onDraft?: (draft: { stepId?: string; stepTitle?: string; attemptKind?: string; content: string }) => void;
  onThink?: (thought: Record<string, string>) => void;
  onChunk?: (text: string, info: { chunkIndex?: number }) => void;
  onFinal?: (answer: unknown) => void;
  onArtifact?: (artifact: Record<string, unknown>) => void;
  onError?: (message: string) => void;
}

export function dispatchChatTurnEvent(event: Record<string, unknown>, handlers: ChatTurnHandlers): void {
  const data = isObj(event.data) ? event.data : {};
  switch (event.type) {
    case "meta":
      handlers.onMeta?.(data, { routingInfo: event.routing_info, traceId: event.trace_id });
      return;
    case "task_running":
      handlers.onStatus?.("starting");
      return;
    case "snapshot":
      handlers.onSnapshot?.({
        content: str(data.content) ?? "",
        deliveryStatus: str(data.delivery_status),
        artifacts: Array.isArray(data.artifacts) ? data.artifacts : undefined,
        assistantMessageId: str(data.assistant_message_id),
        finalizedAt: str(data.finalized_at),
        stepComplete: bool(data.step_complete),
      });
      return;
    case "status": {
      if (data.phase === undefined || data.phase === null) return;
      if (data.phase === "suspended" && data.suspend_message !== undefined && data.suspend_message !== null) {
        handlers.onSuspend?.(
          String(data.suspend_message),
          data.snapshot_id === undefined || data.snapshot_id === null ? "" : String(data.snapshot_id),
        );
        return;
      }
      handlers.onStatus?.(String(data.phase), {
        stepId: data.step_id,
        title: data.title,
        tool: data.tool,
        reason: data.reason,
        attemptKind: data.attempt_kind,
        expectationStatus: data.expectation_status,
        retryCount: num(data.retry_count),
        maxGroundingRewritesPerStep: num(data.max_grounding_rewrites_per_step),
        retryable: bool(data.retryable),
        maxTotalSteps: num(data.max_total_steps),
      });
      return;
    }
    case "draft": {
      const content = str(data.content);
      if (!content) return;
      handlers.onDraft?.(
        compact({
          stepId: str(data.step_id),
          stepTitle: str(data.step_title),
          attemptKind: str(data.attempt_kind),
          content,
        }) as {
          content: string;
        },
      );
      return;
    }
    case "think":
      handlers.onThink?.(
        compact({
          stepId: str(data.step_id),
          observedResult: str(data.observed_result),
          expectationStatus: str(data.expectation_status),
          nextAction: str(data.next_action),
          reason: str(data.reason),
          continuationGuidance: str(data.continuation_guidance),
        }) as Record<string, string>,
      );
      return;
    case "chunk": {
      const content = str(data.content);
      if (!content) return;
      handlers.onChunk?.(content, compact({ chunkIndex: num(data.chunk_index) }));
      return;
    }
    case "final":
      if (data.answer === undefined || data.answer === null || data.answer === "") return;
      handlers.onFinal?.(data.answer);
      return;
    case "artifact":
      handlers.onArtifact?.(data);
      return;
    case "error": {
      if (data.message === undefined || data.message === null || data.message === "") return;
      const trace = str(event.trace_id) ?? str(data.trace_id);
      const message = String(data.message);
      handlers.onError?.(trace ? `${message} (trace_id=${trace})` : message);
      return;
    }
    case "task_failed":
      handlers.onError?.(str(data.error) ?? str(data.message) ?? TASK_FAILED_TEXT);
      return;
    default:
      return;
  }
}

/** Reads one chat-turn stream; answers whether the end marker "[DONE]" was seen. */
export async function readChatTurnStream(
  body: ReadableStream<Uint8Array> | null,
  handlers: ChatTurnHandlers,
): Promise<boolean> {
  if (!body) {
    handlers.onError?.("No response body");
    return false;
  }
  let done = false;
  await readFrames(body, (frame) => {
    const raw = (frame.data ?? "").trim();
    if (raw === "[DONE]") {
      done = true;
      return "stop";
    }
    const parsed = parseJson(raw);
    if (!parsed.ok) return;
    const payload = isObj(parsed.value) ? parsed.value : undefined;
    const eventId = frameEventId(frame, payload);
    if (eventId !== undefined) handlers.onEventId?.(eventId);
    if (payload) dispatchChatTurnEvent(payload, handlers);
  });
  return done;
}
