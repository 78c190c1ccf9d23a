// The notification stream: a browser event source with credentials. The event source retries by
// itself; when it gives up (closed), it is opened again after a growing pause, so that reminders do
// not stop without a word while the page stays open.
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

/** Opens the stream and keeps it open until the returned function is called. */
export function openNotificationStream(url: string, handlers: NotificationStreamHandlers): () => void {
  if (typeof EventSource === "undefined") return () => {};
  let source: EventSource | null = null;
  let stopped = false;
  let attempt = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const open = (reopened: boolean) => {
    const es = new EventSource(url, { withCredentials: true });
    source = es;
    es.addEventListener("connected", () => {
      attempt = 0;
      handlers.onConnected?.();
      if (reopened) handlers.onReopened?.();
    });
    es.addEventListener("notification", (event) => handlers.onNotification(String((event as MessageEvent).data ?? "")));
    es.addEventListener("stream_error", (event) => {
      const data = (event as MessageEvent).data;
      if (typeof data === "string") handlers.onStreamError?.(data);
    });
    es.onerror = () => {
      if (stopped || es.readyState !== EventSource.CLOSED) return;
      console.warn("SSE connection closed");
      es.close();
      const delay = reopenDelay(attempt++);
      timer = setTimeout(() => {
        if (!stopped) open(true);
      }, delay);
    };
  };
  open(false);
  return () => {
    stopped = true;
    if (timer) clearTimeout(timer);
    source?.close();
    source = null;
  };
}
