import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { openNotificationStream as openStream, reopenDelay } from "@/components/notifications/stream";

class FakeEventSource {
  static CONNECTING = 0;
  static OPEN = 1;
  static CLOSED = 2;
  static made: FakeEventSource[] = [];
  readyState = FakeEventSource.CONNECTING;
  onerror: (() => void) | null = null;
  listeners = new Map<string, Array<(e: { data: string }) => void>>();
  closed = false;
  constructor(
    public url: string,
    public init?: { withCredentials?: boolean },
  ) {
    FakeEventSource.made.push(this);
  }
  addEventListener(name: string, fn: (e: { data: string }) => void) {
    this.listeners.set(name, [...(this.listeners.get(name) ?? []), fn]);
  }
  emit(name: string, data = "") {
    for (const fn of this.listeners.get(name) ?? []) fn({ data });
  }
  fail(closed: boolean) {
    this.readyState = closed ? FakeEventSource.CLOSED : FakeEventSource.CONNECTING;
    this.onerror?.();
  }
  close() {
    this.closed = true;
    this.readyState = FakeEventSource.CLOSED;
  }
}

// Every stream a case opens is closed after it: the page keeps one per address while anyone listens.
const closers: Array<() => void> = [];
const openNotificationStream: typeof openStream = (url, handlers) => {
  const close = openStream(url, handlers);
  closers.push(close);
  return close;
};

describe("the notification stream", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    FakeEventSource.made = [];
    vi.stubGlobal("EventSource", FakeEventSource);
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(() => {
    for (const close of closers.splice(0)) close();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("opens with credentials and passes notifications on", () => {
    const seen: string[] = [];
    openNotificationStream("http://x/stream", { onNotification: (d) => seen.push(d) });
    expect(FakeEventSource.made[0].init).toEqual({ withCredentials: true });
    FakeEventSource.made[0].emit("notification", '{"id":"n1"}');
    expect(seen).toEqual(['{"id":"n1"}']);
  });

  it("leaves retries to the event source while it reconnects, and reopens a closed stream with growing pauses", () => {
    const reopened = vi.fn();
    openNotificationStream("http://x/stream", { onNotification: () => {}, onReopened: reopened });
    FakeEventSource.made[0].fail(false);
    vi.advanceTimersByTime(120000);
    expect(FakeEventSource.made).toHaveLength(1);

    FakeEventSource.made[0].fail(true);
    expect(console.warn).toHaveBeenCalledWith("SSE connection closed");
    vi.advanceTimersByTime(reopenDelay(0) - 1);
    expect(FakeEventSource.made).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeEventSource.made).toHaveLength(2);

    FakeEventSource.made[1].fail(true);
    vi.advanceTimersByTime(reopenDelay(0));
    expect(FakeEventSource.made).toHaveLength(2);
    vi.advanceTimersByTime(reopenDelay(1) - reopenDelay(0));
    expect(FakeEventSource.made).toHaveLength(3);

    // A stream that is answered again starts the pauses over and asks for a reload of what was missed.
    FakeEventSource.made[2].emit("connected");
    expect(reopened).toHaveBeenCalledTimes(1);
    FakeEventSource.made[2].fail(true);
    vi.advanceTimersByTime(reopenDelay(0));
    expect(FakeEventSource.made).toHaveLength(4);
  });

  it("caps the pause and stops for good when closed by the page", () => {
    expect(reopenDelay(50)).toBe(60000);
    const close = openNotificationStream("http://x/stream", { onNotification: () => {} });
    FakeEventSource.made[0].fail(true);
    close();
    vi.advanceTimersByTime(120000);
    expect(FakeEventSource.made).toHaveLength(1);
    expect(FakeEventSource.made[0].closed).toBe(true);
  });

  it("is one connection for every listener, open while any listens", () => {
    const list: string[] = [];
    const achievements: string[] = [];
    const connected = vi.fn();
    const closeList = openNotificationStream("http://x/stream", { onNotification: (d) => list.push(d) });
    FakeEventSource.made[0].emit("connected");
    // A listener that comes once the stream is up is told so at once.
    const closeAchievements = openNotificationStream("http://x/stream", {
      onNotification: (d) => achievements.push(d),
      onConnected: connected,
    });
    expect(connected).toHaveBeenCalledTimes(1);
    expect(FakeEventSource.made).toHaveLength(1);
    FakeEventSource.made[0].emit("notification", "n1");
    expect([list, achievements]).toEqual([["n1"], ["n1"]]);

    closeList();
    closeList();
    expect(FakeEventSource.made[0].closed).toBe(false);
    FakeEventSource.made[0].emit("notification", "n2");
    expect([list, achievements]).toEqual([["n1"], ["n1", "n2"]]);
    closeAchievements();
    expect(FakeEventSource.made[0].closed).toBe(true);

    // The next listener opens a fresh one.
    openNotificationStream("http://x/stream", { onNotification: () => {} });
    expect(FakeEventSource.made).toHaveLength(2);
  });

  it("keeps the other listeners when one of them fails", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: string[] = [];
    openNotificationStream("http://x/stream", {
      onNotification: () => {
        throw new Error("broken listener");
      },
    });
    openNotificationStream("http://x/stream", { onNotification: (d) => seen.push(d) });
    FakeEventSource.made[0].emit("notification", "n1");
    expect(seen).toEqual(["n1"]);
  });
});
