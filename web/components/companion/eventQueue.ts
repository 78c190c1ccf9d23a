// Companion events waiting to be stored. Events made before the session exists, and events whose
// send failed, wait here in order; the queue is sent again after the next successful send and
// before the session ends, so nothing is lost while the page stays open.

export interface PendingEvent {
  event_type: string;
  source: string;
  content: string;
  payload_json: Record<string, unknown>;
}

export type SendEvent = (event: PendingEvent) => Promise<void>;

export class EventQueue {
  private items: PendingEvent[] = [];
  private flushing: Promise<void> | null = null;

  get size(): number {
    return this.items.length;
  }

  push(event: PendingEvent): void {
    this.items.push(event);
  }

  /** Sends the waiting events in order; stops at the first failure and rethrows it. */
  flush(send: SendEvent): Promise<void> {
    if (this.flushing) return this.flushing;
    const run = (async () => {
      while (this.items.length) {
        await send(this.items[0]);
        this.items.shift();
      }
    })();
    this.flushing = run.finally(() => {
      this.flushing = null;
    });
    return this.flushing;
  }
}
