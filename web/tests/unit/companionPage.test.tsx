import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { English } from "./helpers/intl";
import { companionApi } from "./helpers/companionApi";
import { FakeWebSocket } from "./helpers/fakeWebSocket";

vi.mock("@/api", async () => ({ companionApi: (await import("./helpers/companionApi")).companionApi }));

const tts = vi.hoisted(() => ({
  consumeTextChunk: vi.fn(),
  interrupt: vi.fn(),
  setMuted: vi.fn(),
  muted: false,
  isPlaying: false,
}));
vi.mock("@/components/voice/useStreamingTTSPlayback", () => ({ useStreamingTTSPlayback: () => tts }));

const voice = vi.hoisted(() => ({
  options: {} as Record<string, (...a: unknown[]) => unknown>,
  recording: false,
  startRecording: vi.fn(),
  stopRecording: vi.fn(),
}));
vi.mock("@/components/voice/useVADSTTController", async () => {
  const { useState } = await import("react");
  return {
    useVADSTTController: (options: Record<string, (...a: unknown[]) => unknown>) => {
      voice.options = options;
      const [isRecording, setRecording] = useState(false);
      voice.startRecording.mockImplementation(async () => {
        if (voice.recording) setRecording(true);
      });
      return {
        state: { isRecording, isSpeaking: false },
        startRecording: voice.startRecording,
        stopRecording: voice.stopRecording,
      };
    },
  };
});

import { useCompanion } from "@/pages/companion/useCompanion";

const events = () => companionApi.appendEvent.mock.calls.map((c) => (c[1] as { content: string }).content);

beforeEach(() => {
  vi.clearAllMocks();
  FakeWebSocket.instances = [];
  vi.stubGlobal("WebSocket", FakeWebSocket);
  voice.recording = false;
  companionApi.getActiveSession.mockResolvedValue(null);
  companionApi.startSession.mockResolvedValue({
    id: "session-123456789",
    mode: "interactive",
    source_page: "today",
  });
  companionApi.appendEvent.mockResolvedValue(undefined);
  companionApi.endSession.mockResolvedValue(undefined);
  companionApi.updateSession.mockResolvedValue(undefined);
});
afterEach(() => vi.unstubAllGlobals());

async function started(taskId: string | null = null) {
  const onLeave = vi.fn();
  const hook = renderHook(() => useCompanion({ taskId, onLeave }), { wrapper: English });
  await waitFor(() => expect(hook.result.current.connecting).toBe(false));
  return { ...hook, onLeave };
}

describe("companion session", () => {
  it("a task without an active session starts one from Today and stores the new-session event", async () => {
    await started("t-42");
    expect(companionApi.startSession).toHaveBeenCalledWith({
      mode: "interactive",
      source_page: "today",
      related_task_id: "t-42",
    });
    await waitFor(() => expect(events()).toContain("陪伴模式从 Today 任务 t-42 启动"));
  });

  it("an active session in record mode is adopted without patching or storing a mode change", async () => {
    companionApi.getActiveSession.mockResolvedValue({
      id: "s-record",
      mode: "record_only",
      source_page: "standalone",
    });
    companionApi.getLinkedMessages.mockResolvedValue({ events: [], summaries: [], message_links: [], stats: {} });
    const { result } = await started("t-1");
    expect(result.current.mode).toBe("record_only");
    expect(companionApi.startSession).not.toHaveBeenCalled();
    expect(companionApi.updateSession).not.toHaveBeenCalled();
    expect(companionApi.appendEvent).not.toHaveBeenCalled();
    expect(result.current.notice).toBe("Your earlier companion session is back");
  });

  it("speaks chunks, then only the rest of the final text", async () => {
    await started();
    const ws = FakeWebSocket.instances[0];
    act(() => ws.open());
    expect(JSON.parse(ws.sent[0] as string)).toMatchObject({
      type: "session_init",
      session_id: "session-123456789",
      mode: "interactive",
    });
    act(() => {
      ws.receive({ event: "assistant_reply_started", turn_id: "t1" });
      ws.receive({ event: "assistant_reply_chunk", turn_id: "t1", content: "Hel" });
      ws.receive({ event: "assistant_reply_chunk", turn_id: "t1", content: "lo" });
    });
    act(() => ws.receive({ event: "assistant_reply_final", turn_id: "t1", content: "Hello there" }));
    expect(tts.consumeTextChunk.mock.calls).toEqual([["Hel"], ["lo"], [" there", { isFinal: true }]]);
    act(() => ws.receive({ event: "assistant_reply_final", turn_id: "t2", content: "Other" }));
    expect(tts.consumeTextChunk).toHaveBeenLastCalledWith("Other", { isFinal: true });
  });

  it("an interruption for another turn keeps the reply; one without a turn stops it", async () => {
    const { result } = await started();
    const ws = FakeWebSocket.instances[0];
    act(() => {
      ws.open();
      ws.receive({ event: "assistant_reply_started", turn_id: "t1" });
      ws.receive({ event: "assistant_reply_chunk", turn_id: "t1", content: "Hi" });
    });
    act(() => ws.receive({ event: "assistant_reply_interrupted", turn_id: "other" }));
    expect(result.current.replyState).toBe("streaming");
    act(() => ws.receive({ event: "assistant_reply_interrupted" }));
    expect(result.current.replyState).toBe("idle");
    expect(tts.interrupt).toHaveBeenCalled();
  });

  it("a failed event is sent again after the next successful send and before ending; ending twice ends once", async () => {
    const { result, onLeave } = await started();
    await waitFor(() => expect(companionApi.appendEvent).toHaveBeenCalledTimes(1));
    companionApi.appendEvent.mockRejectedValueOnce(new Error("offline"));
    act(() => result.current.captureDistraction("喝水"));
    await waitFor(() => expect(result.current.syncError).toBe("offline"));
    act(() => result.current.captureDistraction("看手机"));
    await waitFor(() => expect(events().filter((c) => c === "喝水")).toHaveLength(2));
    await act(async () => {
      void result.current.end();
      void result.current.end();
    });
    await waitFor(() => expect(onLeave).toHaveBeenCalled());
    expect(companionApi.endSession).toHaveBeenCalledTimes(1);
    const [, body] = companionApi.endSession.mock.calls[0];
    expect(body.summary_content).toBe("这次陪伴进行了一段简短互动。\n还记录了 2 个分心念头，最近一个是：看手机");
    expect(body.summary_payload_json).toMatchObject({ sampled_frame_count: 0, distraction_count: 2 });
  });

  it("'microphone on' is recorded only once recording has started", async () => {
    const { result } = await started();
    await act(async () => result.current.toggleMic());
    expect(events()).not.toContain("麦克风已开启");
    voice.recording = true;
    await act(async () => result.current.toggleMic());
    await waitFor(() => expect(events()).toContain("麦克风已开启"));
  });

  it("a short cough during a reply is not transcribed; talking over it barges in", async () => {
    const { result } = await started();
    const ws = FakeWebSocket.instances[0];
    act(() => {
      ws.open();
      ws.receive({ event: "assistant_reply_started", turn_id: "t1" });
    });
    expect(result.current.replyState).toBe("streaming");
    act(() => void voice.options.onSpeechStart());
    expect(voice.options.shouldSendToSTT({ duration: 0.5 })).toBe(false);
    act(() => {
      ws.receive({ event: "assistant_reply_started", turn_id: "t2" });
    });
    act(() => void voice.options.onSpeechStart());
    act(() => {
      voice.options.onSpeechContinue(1);
      voice.options.onSpeechContinue(1);
    });
    expect(result.current.replyState).toBe("idle");
    expect(ws.sent.map((m) => JSON.parse(m as string).type)).toContain("speech_status");
    expect(voice.options.shouldSendToSTT({ duration: 0.3 })).toBe(true);
  });
});
