// The notification stream: a browser event source with credentials, one per address for all who
// listen. The event source retries by itself; when it gives up (closed), it is opened again after a
// growing pause, so that reminders do not stop without a word while the page stays open.
export interface NotificationStreamHandlers {
  onConnected?: () => void;
  onNotification: (data: string) => void;
  onStreamError?: (data: string) => void;
  /** After the stream was opened again following a close (missed notifications may need a reload). */
  onReopened?: () => void;
}

export const REOPEN_DELAYS_MS = [1000, 2000, 5000, 10000, 30000, 60000];

export function reopenDelay(attempt: number): number {
  return REOPEN_DELAYS_MS[Math.min(attempt, REOPEN_DELAYS_MS.length - 1)];
}

// One connection per address, whoever listens: the notification list and the achievements each
// subscribe, and the page keeps a single stream open while any of them listens.
interface SharedStream {
  listeners: Set<NotificationStreamHandlers>;
  source: EventSource | null;
  connected: boolean;
  attempt: number;
  timer: ReturnType<typeof setTimeout> | undefined;
}

const streams = new Map<string, SharedStream>();

function each(stream: SharedStream, call: (handlers: NotificationStreamHandlers) => void): void {
  for (const handlers of [...stream.listeners]) {
    try {
      call(handlers);
    } catch (error) {
      console.error("A notification stream listener failed:", error);
    }
  }
}

function open(url: string, stream: SharedStream, reopened: boolean): void {
  const es = new EventSource(url, { withCredentials: true });
  stream.source = es;
  stream.connected = false;
  es.addEventListener("connected", () => {
    stream.attempt = 0;
    stream.connected = true;
    each(stream, (h) => h.onConnected?.());
    if (reopened) each(stream, (h) => h.onReopened?.());
  });
  es.addEventListener("notification", (event) => {
    const data = String((event as MessageEvent).data ?? "");
    each(stream, (h) => h.onNotification(data));
  });
  es.addEventListener("stream_error", (event) => {
    const data = (event as MessageEvent).data;
    if (typeof data === "string") each(stream, (h) => h.onStreamError?.(data));
  });
  es.onerror = () => {
    if (stream.source !== es || es.readyState !== EventSource.CLOSED) return;
    console.warn("SSE connection closed");
    es.close();
    stream.connected = false;
    const delay = reopenDelay(stream.attempt++);
    stream.timer = setTimeout(() => {
      stream.timer = undefined;
      if (streams.get(url) === stream) open(url, stream, true);
    }, delay);
  };
}

/** Listens to the stream (opened for the first listener) until the returned function is called. */
export function openNotificationStream(url: string, handlers: NotificationStreamHandlers): () => void {
  if (typeof EventSource === "undefined") return () => {};
  let stream = streams.get(url);
  if (!stream) {
    stream = { listeners: new Set(), source: null, connected: false, attempt: 0, timer: undefined };
    streams.set(url, stream);
    stream.listeners.add(handlers);
    open(url, stream, false);
  } else {
    stream.listeners.add(handlers);
    if (stream.connected) handlers.onConnected?.();
  }
  const shared = stream;
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    shared.listeners.delete(handlers);
    if (shared.listeners.size > 0) return;
    // The last listener went: the stream closes and opens no more.
    streams.delete(url);
    if (shared.timer) clearTimeout(shared.timer);
    shared.source?.close();
    shared.source = null;
  };
}
