import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { English } from "../helpers/intl";
import { FakeWebSocket } from "../helpers/fakeWebSocket";

const recorder = vi.hoisted(() => ({
  started: 0,
  onChunk: undefined as ((c: ArrayBuffer) => void) | undefined,
  fail: undefined as string | Error | undefined,
}));
vi.mock("@/components/voice/recorder", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/components/voice/recorder")>()),
  startPcmRecorder: async (onChunk: (c: ArrayBuffer) => void) => {
    if (recorder.fail) throw recorder.fail instanceof Error ? recorder.fail : new Error(recorder.fail);
    recorder.started++;
    recorder.onChunk = onChunk;
    return { stop: () => (recorder.onChunk = undefined) };
  },
}));

import { useVADSTTController } from "@/components/voice/useVADSTTController";
import { useStreamingTTSPlayback } from "@/components/voice/useStreamingTTSPlayback";
import { RecorderUnavailableError } from "@/components/voice/recorder";

const API = "http://127.0.0.1:5066";

beforeEach(() => {
  FakeWebSocket.instances = [];
  Object.assign(recorder, { started: 0, onChunk: undefined, fail: undefined });
  vi.stubGlobal("WebSocket", FakeWebSocket);
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function controller(options: Parameters<typeof useVADSTTController>[0] = {}) {
  const hook = renderHook(() => useVADSTTController(options, API), { wrapper: English });
  const sockets = () => ({ vad: FakeWebSocket.byPath("/vad").at(-1)!, stt: FakeWebSocket.byPath("/stt").at(-1)! });
  const ready = () =>
    act(() => {
      const { vad, stt } = sockets();
      vad.open();
      stt.open();
      vad.receive({ event: "ready", config: {} });
      stt.receive({ type: "ready", sample_rate: 16000, lang: "en" });
    });
  return { hook, sockets, ready };
}

describe("voice input", () => {
  it("opens both sockets once, records after the speech socket is ready and sends chunks to detection", async () => {
    const { hook, sockets, ready } = controller();
    let started!: Promise<void>;
    act(() => {
      started = hook.result.current.startRecording();
    });
    act(() => hook.result.current.connect());
    expect(FakeWebSocket.instances.map((w) => w.url)).toEqual([
      `ws://127.0.0.1:5066/api/v1/voice/ws/vad`,
      `ws://127.0.0.1:5066/api/v1/voice/ws/stt`,
    ]);
    ready();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
      await started;
    });
    expect(hook.result.current.state).toMatchObject({ isRecording: true, isReady: true });
    recorder.onChunk!(new ArrayBuffer(3200));
    expect(sockets().vad.sent.length).toBe(1);
  });

  it("fails with STT not ready after 3 s", async () => {
    const onError = vi.fn();
    const { hook } = controller({ onError });
    let started!: Promise<void>;
    act(() => {
      started = hook.result.current.startRecording();
    });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3100);
      await started;
    });
    expect(onError).toHaveBeenCalledWith("STT not ready");
    expect(recorder.started).toBe(0);
  });

  it("says in the page's language why this environment cannot record", async () => {
    recorder.fail = new RecorderUnavailableError("insecureContext");
    vi.spyOn(console, "error").mockImplementation(() => {});
    const onError = vi.fn();
    const { hook, ready } = controller({ onError });
    let started!: Promise<void>;
    act(() => {
      started = hook.result.current.startRecording();
    });
    act(() => hook.result.current.connect());
    ready();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
      await started;
    });
    expect(onError).toHaveBeenCalledWith("This page isn't a secure context, so it can't use the microphone");
  });

  it("passes a spoken segment to speech to text and reports final, non-blank results", () => {
    const onTranscription = vi.fn();
    const shouldSendToSTT = vi.fn(() => true);
    const { hook, sockets, ready } = controller({ onTranscription, shouldSendToSTT });
    act(() => hook.result.current.connect());
    ready();
    const { vad, stt } = sockets();
    act(() => vad.receive({ event: "speech_start" }));
    expect(hook.result.current.state.isSpeaking).toBe(true);
    act(() => vad.receive({ event: "speech_end", audio_data: "AQI=" }));
    expect(hook.result.current.state.isSpeaking).toBe(false);
    expect(stt.sent).toEqual([]);
    act(() => vad.receive({ event: "speech_end", duration: 1, audio_length: 2, audio_data: "AQI=" }));
    expect(shouldSendToSTT).toHaveBeenCalledWith({ duration: 1, audioLength: 2, audioData: "AQI=" });
    expect(Array.from(stt.sent[0] as Uint8Array)).toEqual([1, 2]);
    act(() => vad.receive({ event: "speech_end", duration: 1, audio_length: 2, audio_data: "%%%" }));
    expect(hook.result.current.state.error).toBe("Failed to process audio");
    act(() => {
      stt.receive({ type: "result", text: "  ", is_final: true });
      stt.receive({ type: "result", text: "partial", is_final: false });
      stt.receive({ type: "result", text: "hello", is_final: true });
      stt.receive("not json");
    });
    expect(onTranscription).toHaveBeenCalledTimes(1);
    expect(hook.result.current.state).toMatchObject({
      lastTranscription: "hello",
      transcriptions: [{ text: "hello", is_final: true }],
    });
  });

  it.each([
    [4401, "", "401 not_authenticated", false],
    [4403, "origin", "403 origin", false],
    [1006, "", "WebSocket closed (1006)", true],
  ])("a close with %d reports %j and reconnects: %s", (code, reason, error, reconnects) => {
    const onError = vi.fn();
    const { hook, sockets } = controller({ onError });
    act(() => hook.result.current.connect());
    act(() => sockets().stt.serverClose(code, reason));
    expect(onError).toHaveBeenCalledWith(error);
    const before = FakeWebSocket.byPath("/stt").length;
    act(() => vi.advanceTimersByTime(3000));
    expect(FakeWebSocket.byPath("/stt").length - before).toBe(reconnects ? 1 : 0);
  });

  it("a close the page asked for is silent and does not reconnect", () => {
    const onError = vi.fn();
    const { hook } = controller({ onError });
    act(() => hook.result.current.connect());
    act(() => hook.result.current.disconnect());
    act(() => vi.advanceTimersByTime(5000));
    expect(onError).not.toHaveBeenCalled();
    expect(FakeWebSocket.instances.length).toBe(2);
  });
});

describe("speech output", () => {
  let played: string[];
  beforeEach(() => {
    played = [];
    vi.stubGlobal(
      "Audio",
      class {
        preload = "";
        src = "";
        currentTime = 0;
        onended: (() => void) | null = null;
        play() {
          played.push(this.src);
          return Promise.resolve();
        }
        pause() {}
        removeAttribute() {
          this.src = "";
        }
      },
    );
    let n = 0;
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: () => `blob:clip-${++n}`, revokeObjectURL: () => {} }));
  });

  function tts() {
    const hook = renderHook(() => useStreamingTTSPlayback({ apiBaseUrl: API }));
    const ws = FakeWebSocket.byPath("/tts").at(-1)!;
    act(() => ws.open());
    const texts = () =>
      ws.sent
        .map((s) => JSON.parse(s as string))
        .filter((m) => m.type === "text")
        .map((m) => m.data.text);
    return { hook, ws, texts };
  }

  it("sends whole sentences at once and keeps the rest for the final flush", () => {
    const { hook, texts } = tts();
    act(() => hook.result.current.consumeTextChunk("First one. Sec"));
    expect(texts()).toEqual(["First one."]);
    act(() => hook.result.current.consumeTextChunk("ond part"));
    act(() => hook.result.current.consumeTextChunk("", { isFinal: true }));
    expect(texts()).toEqual(["First one.", "Second part"]);
    act(() => hook.result.current.consumeTextChunk("?!... ", { isFinal: true }));
    expect(texts().length).toBe(2);
  });

  it("muting empties the queue, sends stop and drops later audio", () => {
    const { hook, ws } = tts();
    act(() => {
      ws.receive({ type: "audio_chunk", audio_data: "AAAA" });
      ws.receive({ type: "audio_chunk", audio_data: "AAAA" });
    });
    expect(played.length).toBe(1);
    act(() => hook.result.current.setMuted(true));
    expect(ws.sent.map((s) => JSON.parse(s as string))).toContainEqual({ type: "control", data: { command: "stop" } });
    act(() => ws.receive({ type: "audio_complete", audio_data: "AAAA" }));
    act(() => vi.advanceTimersByTime(1000));
    expect(played.length).toBe(1);
    expect(hook.result.current.isPlaying).toBe(false);
  });

  it("reports service errors and bad audio", () => {
    const onError = vi.fn();
    const hook = renderHook(() => useStreamingTTSPlayback({ apiBaseUrl: API, onError }));
    const ws = FakeWebSocket.byPath("/tts").at(-1)!;
    act(() => ws.open());
    act(() => ws.receive({ type: "audio_chunk", audio_data: "%%" }));
    act(() => ws.receive({ type: "error" }));
    expect(onError.mock.calls.map((c) => c[0])).toEqual([expect.any(String), "Unknown TTS error"]);
    expect(hook.result.current.ttsStatus).toBe("error");
  });
});
