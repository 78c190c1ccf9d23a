import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { English } from "./helpers/intl";
import { companionApi } from "./helpers/companionApi";
import { FakeWebSocket } from "./helpers/fakeWebSocket";

vi.mock("@/api", async () => ({ companionApi: (await import("./helpers/companionApi")).companionApi }));
vi.mock("@/components/voice/useVADSTTController", () => ({
  useVADSTTController: () => ({
    state: { isRecording: false, isSpeaking: false },
    startRecording: vi.fn(),
    stopRecording: vi.fn(),
  }),
}));

vi.mock("@/components/camera", async () => {
  const { useState } = await import("react");
  return {
    useCameraStream: () => {
      const [stream, setStream] = useState<object | null>(null);
      const start = async () => {
        const s = {};
        setStream(s);
        return s;
      };
      return { stream, start, stop: () => setStream(null) };
    },
    captureFrameFromVideo: (_video: unknown, options: { note: string }) => ({
      timestamp_ms: 1,
      width: 640,
      height: 360,
      encoding: "jpeg",
      mime_type: "image/jpeg",
      data_base64: "AAAA",
      note: options.note,
    }),
  };
});

import { useVariantCompanion } from "@/pages/companion-bak/useVariantCompanion";

beforeEach(() => {
  vi.clearAllMocks();
  FakeWebSocket.instances = [];
  vi.stubGlobal("WebSocket", FakeWebSocket);
  companionApi.getActiveSession.mockResolvedValue(null);
  companionApi.startSession.mockResolvedValue({ id: "session-abcdefgh", mode: "interactive" });
  companionApi.appendEvent.mockResolvedValue(undefined);
  companionApi.getLinkedMessages.mockResolvedValue({ events: [], summaries: [], message_links: [] });
  companionApi.linkMessage.mockImplementation(
    async (_id: string, body: { chat_message_id: string; relation_type: string }) => ({
      link_id: `l-${body.chat_message_id}`,
      chat_message_id: body.chat_message_id,
      relation_type: body.relation_type,
    }),
  );
});
afterEach(() => vi.unstubAllGlobals());

describe("companion variant", () => {
  it("links an answer's two messages once, however often it is reported", async () => {
    const { result } = renderHook(() => useVariantCompanion({ taskId: null, onLeave: vi.fn() }), { wrapper: English });
    await waitFor(() => expect(result.current.connecting).toBe(false));
    expect(result.current.feed[0].content).toBe(
      "Created session session-; new observations keep syncing to the service.",
    );
    act(() => result.current.onAIResponse("Hi", { userMessageId: "u1", assistantMessageId: "a1" }));
    act(() => result.current.onAIResponse("Hi", { userMessageId: "u1", assistantMessageId: "a1" }));
    await waitFor(() => expect(companionApi.getLinkedMessages).toHaveBeenCalled());
    expect(companionApi.linkMessage.mock.calls.map((c) => c[1])).toEqual([
      { chat_message_id: "u1", relation_type: "context" },
      { chat_message_id: "a1", relation_type: "followup" },
    ]);
    expect(companionApi.appendEvent).toHaveBeenCalledWith(
      "session-abcdefgh",
      expect.objectContaining({
        event_type: "note",
        source: "assistant",
        payload_json: { channel: "quick_chat_panel" },
      }),
    );
  });

  it("a failed link can be made again", async () => {
    const { result } = renderHook(() => useVariantCompanion({ taskId: null, onLeave: vi.fn() }), { wrapper: English });
    await waitFor(() => expect(result.current.connecting).toBe(false));
    companionApi.linkMessage.mockRejectedValueOnce(new Error("nope"));
    await act(async () => result.current.onAIResponse("Hi", { userMessageId: "u1" }));
    await waitFor(() => expect(result.current.syncError).toBe("nope"));
    await act(async () => result.current.onAIResponse("Hi", { userMessageId: "u1" }));
    await waitFor(() => expect(companionApi.linkMessage).toHaveBeenCalledTimes(2));
  });

  it("summary patches fill the running and the final summary", async () => {
    const { result } = renderHook(() => useVariantCompanion({ taskId: null, onLeave: vi.fn() }), { wrapper: English });
    await waitFor(() => expect(result.current.connecting).toBe(false));
    const ws = FakeWebSocket.instances[0];
    act(() => {
      ws.open();
      ws.receive({ event: "summary_patch", content: "so far" });
      ws.receive({ event: "summary_patch", summary_type: "final", content: "done" });
    });
    expect([result.current.running, result.current.finalSummary]).toEqual(["so far", "done"]);
    expect(ws.sent.map((m) => JSON.parse(m as string).type)).toEqual(["session_init"]);
  });

  it("a sampled frame is noted in the feed, stored and sent; the camera state is never sent", async () => {
    const { result } = renderHook(() => useVariantCompanion({ taskId: null, onLeave: vi.fn() }), { wrapper: English });
    await waitFor(() => expect(result.current.connecting).toBe(false));
    const ws = FakeWebSocket.instances[0];
    act(() => ws.open());
    vi.useFakeTimers();
    try {
      await act(async () => result.current.toggleCamera());
      result.current.videoRef.current = document.createElement("video");
      act(() => void vi.advanceTimersByTime(8000));
    } finally {
      vi.useRealTimers();
    }
    expect(result.current.frameCount).toBe(1);
    expect(result.current.feed[0]).toMatchObject({
      kind: "frame",
      title: "Current frame sampled",
      content: "Sampled a 640x360 JPEG frame. Only the metadata event is uploaded for now; no video is saved.",
    });
    expect(ws.sent.map((m) => JSON.parse(m as string).type)).toEqual(["session_init", "frame_sample"]);
    await waitFor(() =>
      expect(companionApi.appendEvent).toHaveBeenCalledWith(
        "session-abcdefgh",
        expect.objectContaining({ event_type: "frame_observation", content: "sampled 640x360 jpeg" }),
      ),
    );
  });
});
