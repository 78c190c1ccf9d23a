import { useCallback, useEffect, useRef, useState } from "react";
import { companionApi } from "@/api";
import { useCameraStream, captureFrameFromVideo } from "@/components/camera";
import { useVADSTTController } from "@/components/voice/useVADSTTController";
import { FEED_CAP, makeEntry, type FeedEntry, type FeedKind } from "@/components/companion/feed";
import { messageOf, useCompanionSession, type CompanionMode } from "@/components/companion/useCompanionSession";
import type { CompanionMessageLink } from "@/model/types";
import { variantClosingSummary, variantRestore } from "./variantRules";

export type Mode = CompanionMode;

export function useVariantCompanion({ taskId, onLeave }: { taskId: string | null; onLeave: () => void }) {
  const [mode, setMode] = useState<Mode>("interactive");
  const [feed, setFeed] = useState<FeedEntry[]>([]);
  const [distractions, setDistractions] = useState<string[]>([]);
  const [frameCount, setFrameCount] = useState(0);
  const [cameraOn, setCameraOn] = useState(false);
  const [running, setRunning] = useState("");
  const [finalSummary, setFinalSummary] = useState("");
  const [links, setLinks] = useState<CompanionMessageLink[]>([]);
  const [linksLoading, setLinksLoading] = useState(false);
  const [micBusy, setMicBusy] = useState(false);

  const linkedIds = useRef(new Set<string>());
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const micOnPending = useRef(false);
  const latest = useRef({ mode, feed, distractions, frameCount });
  latest.current = { mode, feed, distractions, frameCount };

  const camera = useCameraStream({ video: { facingMode: "user", width: { ideal: 960 }, height: { ideal: 540 } } });

  const addFeed = useCallback((kind: FeedKind, title: string, content: string) => {
    setFeed((prev) => [makeEntry(kind, title, content), ...prev].slice(0, FEED_CAP));
  }, []);

  const session = useCompanionSession({
    taskId,
    figures: { mode, feed, distractions, frameCount },
    addFeed,
    resume: (active, bundle) => {
      const r = variantRestore(bundle as never, active.id);
      setFeed(r.feed);
      setDistractions(r.distractions);
      setFrameCount(r.frameCount);
      setRunning(r.runningSummary);
      setFinalSummary(r.finalSummary);
      setLinks(bundle.message_links ?? []);
      linkedIds.current = new Set((bundle.message_links ?? []).map((l) => l.chat_message_id));
      if (active.mode && active.mode !== latest.current.mode) setMode(active.mode as Mode);
      return r.records;
    },
    started: (id) => {
      const short = id.slice(0, 8);
      addFeed(
        "system",
        "陪伴模式已开启",
        taskId
          ? `已关联 Today 任务 ${taskId}，并创建 session ${short}。`
          : `已创建 session ${short}，新的 observation 会继续同步到服务端。`,
      );
    },
    onMessage: (msg) => onServiceMessage(msg),
    stopCapture: () => {
      if (voice.state.isRecording) voice.stopRecording();
      camera.stop();
      setCameraOn(false);
    },
    closingSummary: (figures) => variantClosingSummary({ ...figures, taskId }),
    onLeave,
  });
  const { sessionRef, send, storeEvent, setSyncError } = session;

  const reloadLinks = useCallback(async (id: string) => {
    setLinksLoading(true);
    try {
      const bundle = await companionApi.getLinkedMessages(id);
      setLinks(bundle.message_links ?? []);
    } catch (e) {
      setSyncError(messageOf(e, "关联聊天记录加载失败"));
    } finally {
      setLinksLoading(false);
    }
  }, []);

  const linkMessage = useCallback(
    async (messageId: string | undefined, relation: "context" | "followup") => {
      const id = sessionRef.current;
      if (!id || !messageId || linkedIds.current.has(messageId)) return;
      linkedIds.current.add(messageId);
      try {
        const link = await companionApi.linkMessage(id, { chat_message_id: messageId, relation_type: relation });
        setLinks((prev) => (prev.some((l) => l.link_id === link.link_id) ? prev : [link, ...prev]));
        await reloadLinks(id);
      } catch (e) {
        linkedIds.current.delete(messageId);
        setSyncError(messageOf(e, "陪伴会话消息关联失败"));
      }
    },
    [reloadLinks],
  );

  const onAIResponse = useCallback(
    (content: string, meta: { userMessageId?: string; assistantMessageId?: string }) => {
      storeEvent({ event_type: "note", source: "assistant", content, payload_json: { channel: "quick_chat_panel" } });
      send({ type: "note", content, source: "assistant", channel: "quick_chat_panel" });
      void linkMessage(meta.userMessageId, "context");
      void linkMessage(meta.assistantMessageId, "followup");
    },
    [linkMessage, send, storeEvent],
  );

  // The service's messages about modes, observations and summaries.
  const onServiceMessage = (msg: Record<string, unknown>) => {
    const text = typeof msg.content === "string" ? msg.content : "";
    switch (msg.event) {
      case "status":
        if (msg.phase === "session_ready" && (msg.mode === "interactive" || msg.mode === "record_only"))
          setMode(msg.mode);
        break;
      case "observation":
        if (text.trim()) addFeed("observation", "流式观察", text);
        break;
      case "summary_patch":
        if (msg.summary_type === "final") setFinalSummary(text);
        else setRunning(text);
        break;
      case "final":
        if (text) {
          setFinalSummary(text);
          addFeed("summary", "最终摘要", text);
        }
        break;
      default:
        break;
    }
  };

  useEffect(() => {
    if (!cameraOn || !camera.stream) return;
    const timer = setInterval(() => {
      const video = videoRef.current;
      if (!video) return;
      const frame = captureFrameFromVideo(video, {
        maxWidth: 640,
        quality: 0.7,
        note: latest.current.mode === "record_only" ? "record_only_sample" : "interactive_sample",
      });
      if (!frame) return;
      setFrameCount((n) => n + 1);
      addFeed(
        "frame",
        "已采样当前画面",
        `采样到 ${frame.width}x${frame.height} 的 ${frame.encoding.toUpperCase()} 帧。第一版只上传元数据事件，不保存原视频。`,
      );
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
    }, 8000);
    return () => clearInterval(timer);
  }, [addFeed, cameraOn, camera.stream, send, storeEvent]);

  const changeModeByUser = useCallback(
    (next: Mode) => {
      if (next === latest.current.mode) return;
      setMode(next);
      session.syncModeChange(next);
      if (next === "interactive")
        addFeed("system", "已切换到互动模式", "右侧保留 AI 对话面板，左侧持续显示陪伴观察流。");
      else addFeed("system", "已切换到记录模式", "AI 不主动说话，只持续观察和记录，直到你切回互动或退出。");
    },
    [addFeed, session.syncModeChange],
  );

  const toggleCamera = useCallback(async () => {
    if (cameraOn) {
      camera.stop();
      setCameraOn(false);
      addFeed("system", "摄像头已关闭", "停止摄像头采样。当前不会向后端发送或保存视频。");
      storeEvent({ event_type: "status", source: "camera", content: "摄像头已关闭", payload_json: { enabled: false } });
      return;
    }
    if (!(await camera.start())) return;
    setCameraOn(true);
    addFeed("system", "摄像头已开启", "开始本地画面预览，并按固定节奏采样帧用于后续多模态能力接入。");
    storeEvent({ event_type: "status", source: "camera", content: "摄像头已开启", payload_json: { enabled: true } });
  }, [addFeed, camera, cameraOn, storeEvent]);

  const voice = useVADSTTController({
    onSpeechStart: () => {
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
    onTranscription: (result) => {
      if (!result.text.trim()) return;
      const m = latest.current.mode;
      addFeed("transcript", m === "record_only" ? "记录到新的语音片段" : "识别到新的互动语音", result.text);
      storeEvent({
        event_type: "transcript",
        source: "microphone",
        content: result.text,
        payload_json: {
          mode: m,
          is_final: true,
          confidence: result.confidence ?? null,
          processing_time: result.processing_time ?? null,
        },
      });
      send({
        type: "transcript_chunk",
        text: result.text,
        is_final: true,
        confidence: result.confidence ?? null,
        processing_time: result.processing_time ?? null,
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

  useEffect(() => {
    if (voice.state.isRecording && micOnPending.current) {
      micOnPending.current = false;
      addFeed("system", "麦克风已开启", "开始通过 VAD + STT 收集实时转写。");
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
    syncError: session.syncError,
    waiting: session.waiting,
    running,
    finalSummary,
    links,
    linksLoading,
    ending: session.ending,
    end: session.end,
    micBusy,
    toggleMic,
    voice,
    captureDistraction,
    onAIResponse,
  };
}
