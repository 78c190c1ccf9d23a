import { useCallback, useEffect, useRef, useState } from "react";
import { API_BASE_URL } from "@/api/config";
import { useCameraStream, captureFrameFromVideo } from "@/components/camera";
import { useStreamingTTSPlayback } from "@/components/voice/useStreamingTTSPlayback";
import { useVADSTTController } from "@/components/voice/useVADSTTController";
import {
  FEED_CAP,
  closingSummary,
  makeEntry,
  offerEntry,
  restoreSession,
  seedDedup,
  type DedupState,
  type FeedEntry,
  type FeedKind,
} from "@/components/companion/feed";
import { useCompanionSession, type CompanionMode, type LiveState } from "@/components/companion/useCompanionSession";

export type Mode = CompanionMode;
export type { LiveState };

const FRAME_INTERVAL_MS = 8000;
const NOTICE_MS = 4000;

export function useCompanion({ taskId, onLeave }: { taskId: string | null; onLeave: () => void }) {
  const [mode, setMode] = useState<Mode>("interactive");
  const [feed, setFeed] = useState<FeedEntry[]>([]);
  const [distractions, setDistractions] = useState<string[]>([]);
  const [frameCount, setFrameCount] = useState(0);
  const [cameraOn, setCameraOn] = useState(false);
  const [replyState, setReplyState] = useState<"idle" | "streaming">("idle");
  const [partial, setPartial] = useState<{ turnId: string; content: string; createdAt: number } | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [micBusy, setMicBusy] = useState(false);

  const dedup = useRef<DedupState>(new Map());
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const speech = useRef({ duringReply: false, bargePending: false, bargeDone: false, startedAt: 0, continues: 0 });
  const micOnPending = useRef(false);
  // Latest values for callbacks installed earlier.
  const latest = useRef({ mode, partial, replyState, feed, distractions, frameCount });
  latest.current = { mode, partial, replyState, feed, distractions, frameCount };

  const camera = useCameraStream({ video: { facingMode: "user", width: { ideal: 960 }, height: { ideal: 540 } } });
  const tts = useStreamingTTSPlayback({
    apiBaseUrl: API_BASE_URL,
    onError: (message: string) => setSyncError((prev) => prev ?? message),
  });
  const ttsRef = useRef(tts);
  ttsRef.current = tts;

  const addFeed = useCallback((kind: FeedKind, title: string, content: string) => {
    const entry = makeEntry(kind, title, content);
    if (!offerEntry(entry, dedup.current)) return;
    setFeed((prev) => [entry, ...prev].slice(0, FEED_CAP));
  }, []);

  const stopReply = useCallback(() => {
    ttsRef.current.interrupt();
    setPartial(null);
    setReplyState("idle");
  }, []);

  const adoptMode = useCallback(
    (next: Mode) => {
      setMode(next);
      if (next === "record_only") stopReply();
    },
    [stopReply],
  );

  const session = useCompanionSession({
    taskId,
    figures: { mode, feed, distractions, frameCount },
    addFeed,
    resume: (active, bundle) => {
      const restored = restoreSession(bundle as never);
      setFeed(restored.feed);
      setDistractions(restored.distractions);
      setFrameCount(restored.frameCount);
      dedup.current = seedDedup(restored.feed);
      setNotice(restored.notice ?? "已恢复之前的陪伴会话");
      if (active.mode && active.mode !== latest.current.mode) adoptMode(active.mode as Mode);
      return restored.records;
    },
    started: () => {
      dedup.current = new Map();
      setNotice(taskId ? "已进入陪伴模式，并关联当前任务" : "陪伴模式已开启");
    },
    onMessage: (msg) => onServiceMessage(msg),
    onChannelClosed: stopReply,
    stopCapture: () => {
      if (voice.state.isRecording) voice.stopRecording();
      camera.stop();
      setCameraOn(false);
    },
    closingSummary: (figures) => closingSummary({ ...figures, relatedTaskId: taskId }),
    onLeave,
  });
  const { send, storeEvent, setSyncError } = session;

  const changeModeByUser = useCallback(
    (next: Mode) => {
      if (next === latest.current.mode) return;
      adoptMode(next);
      session.syncModeChange(next);
    },
    [adoptMode, session.syncModeChange],
  );

  const finishReply = useCallback(
    (text: string, turnId: string) => {
      const muted = ttsRef.current.muted;
      const p = latest.current.partial;
      if (!text) {
        setPartial(null);
        setReplyState("idle");
        return;
      }
      if (!muted) {
        if (p && p.turnId === turnId && p.content) {
          const rest = text.startsWith(p.content) ? text.slice(p.content.length) : text;
          ttsRef.current.consumeTextChunk(rest, { isFinal: true });
        } else ttsRef.current.consumeTextChunk(text, { isFinal: true });
      }
      setPartial(null);
      setReplyState("idle");
      addFeed("assistant", "陪伴回应", text);
      storeEvent({
        event_type: "note",
        source: "assistant",
        content: text,
        payload_json: { category: "assistant_reply" },
      });
    },
    [addFeed, storeEvent],
  );

  // The service's messages about modes, replies and the final summary.
  const onServiceMessage = (msg: Record<string, unknown>) => {
    const turn = typeof msg.turn_id === "string" ? msg.turn_id : "assistant";
    const text = typeof msg.content === "string" ? msg.content : "";
    switch (msg.event) {
      case "status":
        if (
          msg.phase === "session_ready" &&
          (msg.mode === "interactive" || msg.mode === "record_only") &&
          msg.mode !== latest.current.mode
        )
          adoptMode(msg.mode);
        break;
      case "assistant_reply_started":
        setReplyState("streaming");
        setPartial({ turnId: turn, content: "", createdAt: Date.now() });
        break;
      case "assistant_reply_chunk": {
        const p = latest.current.partial;
        const next =
          p && p.turnId === turn
            ? { ...p, content: p.content + text }
            : { turnId: turn, content: text, createdAt: Date.now() };
        latest.current.partial = next;
        setPartial(next);
        ttsRef.current.consumeTextChunk(text);
        break;
      }
      case "assistant_reply_interrupted":
        if (typeof msg.turn_id === "string" && latest.current.partial && msg.turn_id !== latest.current.partial.turnId)
          break;
        stopReply();
        break;
      case "assistant_reply_final":
        finishReply(text, turn);
        break;
      case "assistant_reply":
        if (text) {
          if (!ttsRef.current.muted) ttsRef.current.consumeTextChunk(text, { isFinal: true });
          addFeed("assistant", "陪伴回应", text);
          storeEvent({
            event_type: "note",
            source: "assistant",
            content: text,
            payload_json: { category: "assistant_reply" },
          });
        }
        break;
      case "final":
        if (text) addFeed("summary", "最终摘要", text);
        break;
      default:
        break;
    }
  };

  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  // Frames while the camera is on.
  useEffect(() => {
    if (!cameraOn || !camera.stream) return;
    const timer = setInterval(() => {
      const video = videoRef.current;
      if (!video) return;
      const note = latest.current.mode === "record_only" ? "record_only_sample" : "interactive_sample";
      const frame = captureFrameFromVideo(video, { maxWidth: 640, quality: 0.7, note });
      if (!frame) return;
      setFrameCount((n) => n + 1);
      storeEvent({
        event_type: "frame_observation",
        source: "camera",
        content: `sampled ${frame.width}x${frame.height} ${frame.encoding}`,
        payload_json: {
          timestamp_ms: frame.timestamp_ms,
          width: frame.width,
          height: frame.height,
          encoding: frame.encoding,
          mime_type: frame.mime_type,
          note: frame.note,
        },
      });
      send({
        type: "frame_sample",
        frame: {
          timestamp_ms: frame.timestamp_ms,
          width: frame.width,
          height: frame.height,
          encoding: frame.encoding,
          mime_type: frame.mime_type,
          data_base64: frame.data_base64,
          note: frame.note,
        },
      });
    }, FRAME_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [cameraOn, camera.stream, send, storeEvent]);

  const toggleCamera = useCallback(async () => {
    if (cameraOn) {
      camera.stop();
      setCameraOn(false);
      send({ type: "camera_state", enabled: false });
      addFeed("system", "摄像头已关闭", "停止摄像头采样。当前不会向后端发送或保存视频。");
      storeEvent({ event_type: "status", source: "camera", content: "摄像头已关闭", payload_json: { enabled: false } });
      return;
    }
    const stream = await camera.start();
    if (!stream) return;
    setCameraOn(true);
    send({ type: "camera_state", enabled: true });
    addFeed("system", "摄像头已开启", "开始本地画面预览，并按固定节奏采样帧用于后续多模态能力接入。");
    storeEvent({ event_type: "status", source: "camera", content: "摄像头已开启", payload_json: { enabled: true } });
  }, [addFeed, camera, cameraOn, send, storeEvent]);

  const voice = useVADSTTController({
    onSpeechStart: () => {
      const playing = latest.current.replyState === "streaming" || ttsRef.current.isPlaying;
      speech.current = {
        duringReply: playing,
        bargePending: playing,
        bargeDone: false,
        startedAt: Date.now(),
        continues: 0,
      };
      const text =
        latest.current.mode === "interactive" ? "互动模式下已开始收集语音片段。" : "记录模式下继续收集语音片段。";
      addFeed("system", "正在聆听", text);
      storeEvent({
        event_type: "status",
        source: "microphone",
        content: text,
        payload_json: { mode: latest.current.mode, state: "speech_start" },
      });
    },
    onSpeechContinue: () => {
      const s = speech.current;
      s.continues += 1;
      if (s.bargePending && !s.bargeDone && (s.continues >= 2 || Date.now() - s.startedAt >= 250)) {
        s.bargeDone = true;
        stopReply();
        if (latest.current.mode === "interactive") send({ type: "speech_status", status: "speech_start" });
      }
    },
    shouldSendToSTT: (segment) => {
      const s = speech.current;
      const yes = !s.duringReply || s.bargeDone || segment.duration >= 0.8;
      speech.current = { duringReply: false, bargePending: false, bargeDone: false, startedAt: 0, continues: 0 };
      return yes;
    },
    onTranscription: (result) => {
      const text = result.text ?? "";
      if (!text.trim()) return;
      const m = latest.current.mode;
      addFeed("transcript", m === "record_only" ? "记录到新的语音片段" : "识别到新的互动语音", text);
      const extra = result as unknown as { is_final?: boolean; processing_time?: number };
      storeEvent({
        event_type: "transcript",
        source: "microphone",
        content: text,
        payload_json: {
          mode: m,
          is_final: true,
          confidence: result.confidence ?? null,
          processing_time: extra.processing_time ?? null,
        },
      });
      send({
        type: "transcript_chunk",
        text,
        is_final: true,
        confidence: result.confidence ?? null,
        processing_time: extra.processing_time ?? null,
      });
    },
    onError: (message) => {
      addFeed("system", "语音输入异常", message);
      storeEvent({
        event_type: "status",
        source: "system",
        content: message,
        payload_json: { subsystem: "voice", status: "error" },
      });
    },
  });

  // "Microphone on" is recorded once recording has actually started.
  useEffect(() => {
    if (voice.state.isRecording && micOnPending.current) {
      micOnPending.current = false;
      addFeed("system", "麦克风已开启", "开始实时转写。");
      storeEvent({
        event_type: "status",
        source: "microphone",
        content: "麦克风已开启",
        payload_json: { recording: true },
      });
    }
  }, [voice.state.isRecording, addFeed, storeEvent]);

  const toggleMic = useCallback(async () => {
    if (voice.state.isRecording) {
      voice.stopRecording();
      addFeed("system", "麦克风已关闭", "停止语音观察。此前记录已保留在左侧流中。");
      storeEvent({
        event_type: "status",
        source: "microphone",
        content: "麦克风已关闭",
        payload_json: { recording: false },
      });
      return;
    }
    setMicBusy(true);
    micOnPending.current = true;
    try {
      await voice.startRecording();
    } finally {
      setMicBusy(false);
    }
  }, [addFeed, storeEvent, voice]);

  const captureDistraction = useCallback(
    (text: string) => {
      setDistractions((prev) => [text, ...prev]);
      addFeed("system", "已捕捉分心念头", text);
      storeEvent({
        event_type: "note",
        source: "user",
        content: text,
        payload_json: { category: "distraction_capture" },
      });
      send({ type: "note", content: text, category: "distraction_capture" });
    },
    [addFeed, send, storeEvent],
  );

  return {
    mode,
    changeModeByUser,
    sessionId: session.sessionId,
    feed,
    records: session.records,
    distractions,
    frameCount,
    cameraOn,
    camera,
    videoRef,
    toggleCamera,
    connecting: session.connecting,
    liveState: session.liveState,
    replyState,
    partial,
    syncError: session.syncError,
    notice,
    waiting: session.waiting,
    ending: session.ending,
    end: session.end,
    micBusy,
    toggleMic,
    voice,
    tts,
    captureDistraction,
  };
}
