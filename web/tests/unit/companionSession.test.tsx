import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { English } from "./helpers/intl";
import { companionApi } from "./helpers/companionApi";
import { FakeWebSocket } from "./helpers/fakeWebSocket";

vi.mock("@/api", async () => ({ companionApi: (await import("./helpers/companionApi")).companionApi }));

import { useCompanionSession, type CompanionSessionOptions } from "@/components/companion/useCompanionSession";
import { afterDoubleClickInterval } from "./helpers/press";

const order: string[] = [];
const contents = () => companionApi.appendEvent.mock.calls.map((c) => (c[1] as { content: string }).content);

function options(): CompanionSessionOptions {
  return {
    taskId: null,
    figures: { mode: "record_only", feed: [], frameCount: 3, distractions: ["喝水"] },
    addFeed: vi.fn(),
    resume: () => [],
    started: vi.fn(),
    onMessage: vi.fn(),
    stopCapture: vi.fn(),
    closingSummary: (f) => `summary ${f.mode} ${f.frameCount}`,
    onLeave: vi.fn(),
  };
}

beforeEach(() => {
  vi.clearAllMocks();
  order.length = 0;
  FakeWebSocket.instances = [];
  vi.stubGlobal("WebSocket", FakeWebSocket);
  companionApi.getActiveSession.mockResolvedValue(null);
  companionApi.startSession.mockResolvedValue({ id: "s-1", mode: "record_only" });
  companionApi.appendEvent.mockImplementation(async (_id: string, e: { content: string }) => {
    order.push(`event ${e.content}`);
  });
  companionApi.endSession.mockImplementation(async () => {
    order.push("end");
  });
});
afterEach(() => vi.unstubAllGlobals());

async function opened(opts = options()) {
  const hook = renderHook(() => useCompanionSession(opts), { wrapper: English });
  await waitFor(() => expect(hook.result.current.connecting).toBe(false));
  return hook;
}

describe("companion session lifecycle", () => {
  it("events made before the session exists are stored once it has started, in order", async () => {
    let startNow: (s: { id: string }) => void = () => {};
    companionApi.startSession.mockReturnValue(new Promise((resolve) => (startNow = resolve)));
    const hook = renderHook(() => useCompanionSession(options()), { wrapper: English });
    act(() => {
      hook.result.current.storeEvent({ event_type: "status", source: "camera", content: "a", payload_json: {} });
      hook.result.current.storeEvent({ event_type: "status", source: "camera", content: "b", payload_json: {} });
    });
    expect(companionApi.appendEvent).not.toHaveBeenCalled();
    await act(async () => startNow({ id: "s-1" }));
    await waitFor(() => expect(contents()).toEqual(["陪伴模式启动", "a", "b"]));
  });

  it("leaving without ending sends the waiting events, then ends with the closing summary, once", async () => {
    const { result, unmount } = await opened();
    await waitFor(() => expect(contents()).toEqual(["陪伴模式启动"]));
    companionApi.appendEvent.mockRejectedValueOnce(new Error("offline"));
    act(() => result.current.storeEvent({ event_type: "note", source: "user", content: "late", payload_json: {} }));
    await waitFor(() => expect(result.current.syncError).toBe("offline"));
    unmount();
    await waitFor(() => expect(companionApi.endSession).toHaveBeenCalledTimes(1));
    expect(order).toEqual(["event 陪伴模式启动", "event late", "end"]);
    expect(companionApi.endSession).toHaveBeenCalledWith("s-1", {
      summary_content: "summary record_only 3",
      summary_payload_json: { sampled_frame_count: 3, distraction_count: 1, feed_count: 0 },
    });
  });

  it("a session ended by the button is not ended again when the page is left; a failed end can be retried", async () => {
    const opts = options();
    const { result, unmount } = await opened(opts);
    companionApi.endSession.mockRejectedValueOnce(new Error("down"));
    await act(async () => result.current.end());
    expect(result.current.syncError).toBe("down");
    expect(result.current.ending).toBe(false);
    expect(opts.addFeed).toHaveBeenCalledWith("system", "Couldn't end the companion session", "down");
    expect(opts.onLeave).not.toHaveBeenCalled();
    await afterDoubleClickInterval();
    await act(async () => result.current.end());
    expect(opts.onLeave).toHaveBeenCalledTimes(1);
    expect(opts.stopCapture).toHaveBeenCalledTimes(2);
    unmount();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(companionApi.endSession).toHaveBeenCalledTimes(2);
  });
});
