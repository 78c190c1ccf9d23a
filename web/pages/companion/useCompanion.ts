import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { API_BASE_URL } from "@/api/config";
import { useStreamingTTSPlayback } from "@/components/voice/useStreamingTTSPlayback";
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
import { useCompanionCapture } from "@/components/companion/useCompanionCapture";
import { useCompanionSession, type CompanionMode, type LiveState } from "@/components/companion/useCompanionSession";

export type Mode = CompanionMode;
export type { LiveState };

const NOTICE_MS = 4000;

export function useCompanion({ taskId, onLeave }: { taskId: string | null; onLeave: () => void }) {
  const t = useTranslations("CompanionPage");
  const tRef = useRef(t);
  tRef.current = t;
  const [mode, setMode] = useState<Mode>("interactive");
  const [feed, setFeed] = useState<FeedEntry[]>([]);
  const [distractions, setDistractions] = useState<string[]>([]);
  const [frameCount, setFrameCount] = useState(0);
  const [replyState, setReplyState] = useState<"idle" | "streaming">("idle");
  const [partial, setPartial] = useState<{ turnId: string; content: string; createdAt: number } | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  const dedup = useRef<DedupState>(new Map());
  const speech = useRef({ duringReply: false, bargePending: false, bargeDone: false, startedAt: 0, continues: 0 });
  // Latest values for callbacks installed earlier.
  const latest = useRef({ mode, partial, replyState });
  latest.current = { mode, partial, replyState };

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
      setNotice(tRef.current(restored.olderKept ? "notices.olderHistory" : "notices.restored"));
      if (active.mode && active.mode !== latest.current.mode) adoptMode(active.mode as Mode);
      return restored.records;
    },
    started: () => {
      dedup.current = new Map();
      setNotice(tRef.current(taskId ? "notices.startedWithTask" : "notices.started"));
    },
    onMessage: (msg) => onServiceMessage(msg),
    onChannelClosed: stopReply,
    stopCapture: () => capture.stop(),
    closingSummary: (figures) => closingSummary({ ...figures, relatedTaskId: taskId }),
    onLeave,
  });
  const { send, storeEvent, setSyncError, syncModeChange } = session;

  const changeModeByUser = useCallback(
    (next: Mode) => {
      if (next === latest.current.mode) return;
      adoptMode(next);
      syncModeChange(next);
    },
    [adoptMode, syncModeChange],
  );

  // A finished reply goes into the feed and is stored.
  const keepReply = useCallback(
    (text: string) => {
      addFeed("assistant", tRef.current("feed.reply"), text);
      storeEvent({
        event_type: "note",
        source: "assistant",
        content: text,
        payload_json: { category: "assistant_reply" },
      });
    },
    [addFeed, storeEvent],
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
      keepReply(text);
    },
    [keepReply],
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
          keepReply(text);
        }
        break;
      case "final":
        if (text) addFeed("summary", tRef.current("feed.finalSummary"), text);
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

  const capture = useCompanionCapture({
    mode,
    addFeed,
    storeEvent,
    send,
    setFrameCount,
    setDistractions,
    sendCameraState: true,
    micOnText: tRef.current("feed.micOnBody"),
    // Talking over a reply: a barge-in stops it once the speech clearly goes on.
    voice: {
      onSpeechStart: () => {
        const playing = latest.current.replyState === "streaming" || ttsRef.current.isPlaying;
        speech.current = {
          duringReply: playing,
          bargePending: playing,
          bargeDone: false,
          startedAt: Date.now(),
          continues: 0,
        };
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
    },
  });

  return {
    mode,
    changeModeByUser,
    sessionId: session.sessionId,
    feed,
    records: session.records,
    distractions,
    frameCount,
    cameraOn: capture.cameraOn,
    camera: capture.camera,
    videoRef: capture.videoRef,
    toggleCamera: capture.toggleCamera,
    connecting: session.connecting,
    liveState: session.liveState,
    replyState,
    partial,
    syncError: session.syncError,
    notice,
    waiting: session.waiting,
    ending: session.ending,
    end: session.end,
    micBusy: capture.micBusy,
    toggleMic: capture.toggleMic,
    voice: capture.voice,
    tts,
    captureDistraction: capture.captureDistraction,
  };
}
