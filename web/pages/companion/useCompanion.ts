import { useCallback, useEffect, useRef, useState } from "react";
import { companionApi } from "@/api";
import { API_BASE_URL } from "@/api/config";
import { useCameraStream, captureFrameFromVideo } from "@/components/camera";
import { useStreamingTTSPlayback } from "@/components/voice/useStreamingTTSPlayback";
import { useVADSTTController } from "@/components/voice/useVADSTTController";
import { EventQueue, type PendingEvent } from "@/components/companion/eventQueue";
import {
  FEED_CAP,
  RECORD_CAP,
  closingSummary,
  makeEntry,
  makeRecord,
  offerEntry,
  recordKey,
  restoreSession,
  seedDedup,
  type DedupState,
  type FeedEntry,
  type FeedKind,
  type StructuredRecord,
} from "@/components/companion/feed";

export type Mode = "interactive" | "record_only";
export type LiveState = "idle" | "connecting" | "ready" | "error" | "closed";

const FRAME_INTERVAL_MS = 8000;
const NOTICE_MS = 4000;
const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

export function useCompanion({ taskId, onLeave }: { taskId: string | null; onLeave: () => void }) {
  const sourcePage = taskId ? "today" : "standalone";
  const [mode, setMode] = useState<Mode>("interactive");
  const [sessionId, setSessionId] = useState<string | null>(null);
  const [feed, setFeed] = useState<FeedEntry[]>([]);
  const [records, setRecords] = useState<StructuredRecord[]>([]);
  const [distractions, setDistractions] = useState<string[]>([]);
  const [frameCount, setFrameCount] = useState(0);
  const [cameraOn, setCameraOn] = useState(false);
  const [connecting, setConnecting] = useState(true);
  const [liveState, setLiveState] = useState<LiveState>("idle");
  const [replyState, setReplyState] = useState<"idle" | "streaming">("idle");
  const [partial, setPartial] = useState<{ turnId: string; content: string; createdAt: number } | null>(null);
  const [syncError, setSyncError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [waiting, setWaiting] = useState<{ on: boolean; message: string }>({ on: false, message: "" });
  const [ending, setEnding] = useState(false);
  const [micBusy, setMicBusy] = useState(false);

  const wsRef = useRef<WebSocket | null>(null);
  const queue = useRef(new EventQueue());
  const storedKeys = useRef(new Set<string>());
  const dedup = useRef<DedupState>(new Map());
  const endedRef = useRef(false);
  const sessionRef = useRef<string | null>(null);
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

  const send = useCallback((message: Record<string, unknown>) => {
    const ws = wsRef.current;
    if (ws && ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify(message));
  }, []);

  const sendOne = useCallback((event: PendingEvent) => companionApi.appendEvent(sessionRef.current!, event), []);

  const flushQueue = useCallback(async () => {
    if (!sessionRef.current || !queue.current.size) return;
    try {
      await queue.current.flush(sendOne);
    } catch (e) {
      setSyncError(messageOf(e, "陪伴会话事件同步失败"));
    }
  }, [sendOne]);

  const storeEvent = useCallback(
    (event: PendingEvent) => {
      if (!sessionRef.current) {
        queue.current.push(event);
        return;
      }
      sendOne(event).then(
        () => void flushQueue(),
        (e) => {
          queue.current.push(event);
          setSyncError(messageOf(e, "陪伴会话事件同步失败"));
        },
      );
    },
    [flushQueue, sendOne],
  );

  const stopReply = useCallback(() => {
    ttsRef.current.interrupt();
    setPartial(null);
    setReplyState("idle");
  }, []);

  const storeRecord = useCallback((record: StructuredRecord) => {
    const id = sessionRef.current;
    if (!id) return;
    const key = recordKey(record);
    if (storedKeys.current.has(key)) return;
    storedKeys.current.add(key);
    companionApi
      .appendEvent(id, {
        event_type: "note",
        source: "system",
        content: record.content,
        payload_json: {
          category: "live_note_delta",
          record_type: record.recordType,
          title: record.title,
          meta: record.meta,
        },
      })
      .catch((e) => {
        storedKeys.current.delete(key);
        setSyncError(messageOf(e, "结构化记录同步失败"));
      });
  }, []);

  const adoptMode = useCallback(
    (next: Mode) => {
      setMode(next);
      if (next === "record_only") stopReply();
    },
    [stopReply],
  );

  const changeModeByUser = useCallback(
    (next: Mode) => {
      if (next === latest.current.mode) return;
      adoptMode(next);
      const id = sessionRef.current;
      if (id)
        companionApi.updateSession(id, { mode: next }).catch((e) => setSyncError(messageOf(e, "陪伴模式切换同步失败")));
      storeEvent({
        event_type: "mode_change",
        source: "user",
        content: next === "interactive" ? "切换到互动模式" : "切换到记录模式",
        payload_json: { mode: next },
      });
      send({ type: "mode_change", mode: next });
    },
    [adoptMode, send, storeEvent],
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

  const onMessage = useCallback(
    (raw: unknown) => {
      let msg: Record<string, unknown>;
      try {
        msg = JSON.parse(String(raw));
      } catch {
        return;
      }
      if (!msg || typeof msg !== "object" || Array.isArray(msg)) return;
      const turn = typeof msg.turn_id === "string" ? msg.turn_id : "assistant";
      const text = typeof msg.content === "string" ? msg.content : "";
      switch (msg.event) {
        case "ready":
          setLiveState("ready");
          break;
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
          if (
            typeof msg.turn_id === "string" &&
            latest.current.partial &&
            msg.turn_id !== latest.current.partial.turnId
          )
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
        case "note_delta": {
          const record = makeRecord(msg);
          if (!record) break;
          setRecords((prev) => [record, ...prev].slice(0, RECORD_CAP));
          addFeed("structured_note", record.title, record.content);
          storeRecord(record);
          break;
        }
        case "final":
          if (text) addFeed("summary", "最终摘要", text);
          break;
        case "utterance_status":
          setWaiting(
            msg.status === "waiting"
              ? { on: true, message: typeof msg.message === "string" ? msg.message : "" }
              : { on: false, message: "" },
          );
          break;
        case "error":
          setSyncError(typeof msg.detail === "string" && msg.detail ? msg.detail : "陪伴流式通道异常");
          setLiveState("error");
          break;
        default:
          break;
      }
    },
    [addFeed, adoptMode, finishReply, stopReply, storeEvent, storeRecord],
  );
  const onMessageRef = useRef(onMessage);
  onMessageRef.current = onMessage;

  // Start or resume once.
  useEffect(() => {
    let closed = false;
    (async () => {
      setSyncError(null);
      try {
        const active = await companionApi.getActiveSession();
        if (closed) return;
        if (active && active.id) {
          const bundle = await companionApi.getLinkedMessages(active.id);
          if (closed) return;
          const restored = restoreSession(bundle as never);
          setFeed(restored.feed);
          setDistractions(restored.distractions);
          setFrameCount(restored.frameCount);
          setRecords(restored.records);
          dedup.current = seedDedup(restored.feed);
          storedKeys.current = new Set(restored.records.map(recordKey));
          sessionRef.current = active.id;
          setSessionId(active.id);
          setNotice(restored.notice ?? "已恢复之前的陪伴会话");
          if (active.mode && active.mode !== latest.current.mode) adoptMode(active.mode as Mode);
        } else {
          const created = await companionApi.startSession({
            mode: latest.current.mode,
            source_page: sourcePage,
            ...(taskId ? { related_task_id: taskId } : {}),
          });
          if (closed) return;
          dedup.current = new Map();
          storedKeys.current = new Set();
          setRecords([]);
          sessionRef.current = created.id;
          setSessionId(created.id);
          setNotice(taskId ? "已进入陪伴模式，并关联当前任务" : "陪伴模式已开启");
          storeEvent({
            event_type: "status",
            source: "system",
            content: taskId ? `陪伴模式从 Today 任务 ${taskId} 启动` : "陪伴模式启动",
            payload_json: { task_id: taskId ?? null, mode: latest.current.mode, source_page: sourcePage },
          });
        }
        await flushQueue();
      } catch (e) {
        if (closed) return;
        const message = messageOf(e, "陪伴会话初始化失败");
        setSyncError(message);
        addFeed("system", "陪伴会话同步失败", message);
      } finally {
        if (!closed) setConnecting(false);
      }
    })();
    return () => {
      closed = true;
    };
    // Runs once per page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  // The live channel, once a session exists.
  useEffect(() => {
    if (!sessionId) return;
    const ws = new WebSocket(companionApi.getWebSocketUrl());
    wsRef.current = ws;
    setLiveState("connecting");
    ws.onopen = () => {
      ws.send(
        JSON.stringify({
          type: "session_init",
          session_id: sessionId,
          mode: latest.current.mode,
          source_page: sourcePage,
          ...(taskId ? { related_task_id: taskId } : {}),
        }),
      );
    };
    ws.onmessage = (e) => onMessageRef.current(e.data);
    ws.onerror = () => setLiveState("error");
    ws.onclose = () => {
      if (wsRef.current === ws) wsRef.current = null;
      stopReply();
      setLiveState("closed");
    };
    return () => {
      if (ws.readyState === WebSocket.OPEN || ws.readyState === WebSocket.CONNECTING)
        ws.close(1000, "companion_page_cleanup");
      setWaiting({ on: false, message: "" });
    };
  }, [sessionId, sourcePage, taskId, stopReply]);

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

  const summaryNow = () => {
    const l = latest.current;
    return {
      summary_content: closingSummary({
        feed: l.feed,
        mode: l.mode,
        frameCount: l.frameCount,
        distractions: l.distractions,
        relatedTaskId: taskId,
      }),
      summary_payload_json: {
        sampled_frame_count: l.frameCount,
        distraction_count: l.distractions.length,
        feed_count: l.feed.length,
      },
    };
  };
  const summaryRef = useRef(summaryNow);
  summaryRef.current = summaryNow;

  const endingRef = useRef(false);
  const end = useCallback(async () => {
    if (endingRef.current) return;
    endingRef.current = true;
    setEnding(true);
    endedRef.current = true;
    if (voice.state.isRecording) voice.stopRecording();
    camera.stop();
    setCameraOn(false);
    try {
      const id = sessionRef.current;
      if (id) {
        await flushQueue();
        await companionApi.endSession(id, summaryRef.current());
      }
      wsRef.current?.close(1000, "companion_session_ended");
      onLeave();
    } catch (e) {
      const message = messageOf(e, "结束陪伴会话失败");
      setSyncError(message);
      addFeed("system", "结束陪伴会话失败", message);
      endedRef.current = false;
      endingRef.current = false;
      setEnding(false);
    }
  }, [addFeed, camera, flushQueue, onLeave, voice]);

  // Leaving without the end button ends the session in the background.
  useEffect(
    () => () => {
      const id = sessionRef.current;
      if (!id || endedRef.current) return;
      endedRef.current = true;
      wsRef.current?.close(1000, "companion_page_unmount");
      const body = summaryRef.current();
      queue.current
        .flush((event) => companionApi.appendEvent(id, event))
        .catch(() => undefined)
        .then(() => companionApi.endSession(id, body))
        .catch(() => {
          endedRef.current = false;
        });
    },
    [],
  );

  return {
    mode,
    changeModeByUser,
    sessionId,
    feed,
    records,
    distractions,
    frameCount,
    cameraOn,
    camera,
    videoRef,
    toggleCamera,
    connecting,
    liveState,
    replyState,
    partial,
    syncError,
    notice,
    waiting,
    ending,
    end,
    micBusy,
    toggleMic,
    voice,
    tts,
    captureDistraction,
  };
}
