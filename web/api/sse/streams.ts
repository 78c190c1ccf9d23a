// Following chat turns and background tasks over their event streams.
import { API_BASE_URL, API_PREFIX } from "../config";
import { runtimeFetch } from "../runtimeFetch";
import { apiErrorMessage } from "../ApiError";
import { seg } from "../paths";
import { readChatTurnStream, readGenericStream, type ChatTurnHandlers, type GenericStreamHandlers } from "./reader";

export interface StreamOptions {
  after_seq?: number;
  attempt_id?: string;
  signal?: AbortSignal;
}

export const STALL_LIMIT = 5;
export const STALL_WAIT_MS = 250;
export const STREAM_DISCONNECTED = "Chat stream disconnected before completion";

function validAfter(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : undefined;
}

export function buildStreamUrl(
  kind: "chat" | "system2",
  id: string,
  after: number | undefined,
  attemptId: string | undefined,
): string {
  const base = kind === "chat" ? `/chat/turns/${seg(id)}/events` : `/system2/tasks/${seg(id)}/events`;
  const params = new URLSearchParams();
  if (after !== undefined) params.append("after_seq", String(after));
  const attempt = attemptId?.trim();
  if (attempt) params.append("attempt_id", attempt);
  const query = params.toString();
  return `${API_BASE_URL}${API_PREFIX}${base}${query ? `?${query}` : ""}`;
}

async function openStream(url: string, signal: AbortSignal | undefined): Promise<Response> {
  const init: RequestInit = { method: "GET", credentials: "include" };
  if (signal) init.signal = signal;
  return runtimeFetch(url, init);
}

async function failureText(res: Response): Promise<string> {
  let body: unknown = {};
  try {
    const text = await res.text();
    body = text ? JSON.parse(text) : {};
  } catch {
    body = {};
  }
  return apiErrorMessage(body, res.status);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Follows one chat turn to its end, resuming after the last event seen when the stream closes early. */
export async function streamTurn(
  turnId: string,
  handlers: ChatTurnHandlers,
  options: StreamOptions = {},
): Promise<void> {
  let stalls = 0;
  let after = validAfter(options.after_seq);
  let lastId: string | undefined = after !== undefined ? String(after) : undefined;
  const tracking: ChatTurnHandlers = {
    ...handlers,
    onEventId: (id) => {
      lastId = id;
      handlers.onEventId?.(id);
    },
  };
  for (;;) {
    const res = await openStream(buildStreamUrl("chat", turnId, after, options.attempt_id), options.signal);
    if (!res.ok) {
      handlers.onError?.(await failureText(res));
      return;
    }
    const sawDone = await readChatTurnStream(res.body, tracking);
    if (sawDone || options.signal?.aborted) return;
    const progress = lastId === undefined ? NaN : parseInt(lastId, 10);
    if (!Number.isFinite(progress) || progress < 0) return;
    if (after !== undefined && progress <= after) {
      stalls += 1;
      if (stalls >= STALL_LIMIT) {
        handlers.onError?.(STREAM_DISCONNECTED);
        return;
      }
      await sleep(STALL_WAIT_MS);
    } else {
      stalls = 0;
    }
    after = progress;
  }
}

async function streamOnce(
  kind: "chat" | "system2",
  id: string,
  handlers: GenericStreamHandlers,
  options: StreamOptions,
): Promise<void> {
  const res = await openStream(
    buildStreamUrl(kind, id, validAfter(options.after_seq), options.attempt_id),
    options.signal,
  );
  if (!res.ok) {
    handlers.onError?.(await failureText(res));
    return;
  }
  await readGenericStream(res.body, handlers);
}

export function streamTurnReplay(
  turnId: string,
  handlers: GenericStreamHandlers,
  options: StreamOptions = {},
): Promise<void> {
  return streamOnce("chat", turnId, handlers, options);
}

export function streamSystem2Events(
  taskId: string,
  handlers: GenericStreamHandlers,
  options: StreamOptions = {},
): Promise<void> {
  return streamOnce("system2", taskId, handlers, options);
}
