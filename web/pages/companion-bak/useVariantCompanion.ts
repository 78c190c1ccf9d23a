import { useCallback, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { companionApi } from "@/api";
import { FEED_CAP, makeEntry, type FeedEntry, type FeedKind } from "@/components/companion/feed";
import { useCompanionCapture } from "@/components/companion/useCompanionCapture";
import { messageOf, useCompanionSession, type CompanionMode } from "@/components/companion/useCompanionSession";
import type { CompanionMessageLink } from "@/model/types";
import { variantClosingSummary, variantRestore } from "./variantRules";

export type Mode = CompanionMode;

export function useVariantCompanion({ taskId, onLeave }: { taskId: string | null; onLeave: () => void }) {
  const t = useTranslations("CompanionPage.variant");
  const tRef = useRef(t);
  tRef.current = t;
  const [mode, setMode] = useState<Mode>("interactive");
  const [feed, setFeed] = useState<FeedEntry[]>([]);
  const [distractions, setDistractions] = useState<string[]>([]);
  const [frameCount, setFrameCount] = useState(0);
  const [running, setRunning] = useState("");
  const [finalSummary, setFinalSummary] = useState("");
  const [links, setLinks] = useState<CompanionMessageLink[]>([]);
  const [linksLoading, setLinksLoading] = useState(false);

  const linkedIds = useRef(new Set<string>());
  const latest = useRef({ mode });
  latest.current = { mode };

  const addFeed = useCallback((kind: FeedKind, title: string, content: string) => {
    setFeed((prev) => [makeEntry(kind, title, content), ...prev].slice(0, FEED_CAP));
  }, []);

  const session = useCompanionSession({
    taskId,
    figures: { mode, feed, distractions, frameCount },
    addFeed,
    resume: (active, bundle) => {
      const r = variantRestore(bundle as never, {
        title: tRef.current("resumed"),
        text: tRef.current("resumedBody", { id: active.id.slice(0, 8) }),
      });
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
        tRef.current("startedTitle"),
        taskId
          ? tRef.current("startedWithTask", { id: taskId, session: short })
          : tRef.current("started", { session: short }),
      );
    },
    onMessage: (msg) => onServiceMessage(msg),
    stopCapture: () => capture.stop(),
    closingSummary: (figures) => variantClosingSummary({ ...figures, taskId }),
    onLeave,
  });
  const { sessionRef, send, storeEvent, setSyncError, syncModeChange } = session;

  const reloadLinks = useCallback(
    async (id: string) => {
      setLinksLoading(true);
      try {
        const bundle = await companionApi.getLinkedMessages(id);
        setLinks(bundle.message_links ?? []);
      } catch (e) {
        setSyncError(messageOf(e, tRef.current("linksLoadFailed")));
      } finally {
        setLinksLoading(false);
      }
    },
    [setSyncError],
  );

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
        setSyncError(messageOf(e, tRef.current("linkFailed")));
      }
    },
    [reloadLinks, sessionRef, setSyncError],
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
        if (text.trim()) addFeed("observation", tRef.current("streamObservation"), text);
        break;
      case "summary_patch":
        if (msg.summary_type === "final") setFinalSummary(text);
        else setRunning(text);
        break;
      case "final":
        if (text) {
          setFinalSummary(text);
          addFeed("summary", tRef.current("finalSummaryEntry"), text);
        }
        break;
      default:
        break;
    }
  };

  const changeModeByUser = useCallback(
    (next: Mode) => {
      if (next === latest.current.mode) return;
      setMode(next);
      syncModeChange(next);
      if (next === "interactive")
        addFeed("system", tRef.current("switchedInteractive"), tRef.current("switchedInteractiveBody"));
      else addFeed("system", tRef.current("switchedRecordOnly"), tRef.current("switchedRecordOnlyBody"));
    },
    [addFeed, syncModeChange],
  );

  const capture = useCompanionCapture({
    mode,
    addFeed,
    storeEvent,
    send,
    setFrameCount,
    setDistractions,
    sendCameraState: false,
    onFrame: (frame) =>
      addFeed(
        "frame",
        tRef.current("frameSampled"),
        tRef.current("frameSampledBody", {
          size: `${frame.width}x${frame.height}`,
          encoding: frame.encoding.toUpperCase(),
        }),
      ),
    micOnText: t("micOnBody"),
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
    syncError: session.syncError,
    waiting: session.waiting,
    running,
    finalSummary,
    links,
    linksLoading,
    ending: session.ending,
    end: session.end,
    micBusy: capture.micBusy,
    toggleMic: capture.toggleMic,
    voice: capture.voice,
    captureDistraction: capture.captureDistraction,
    onAIResponse,
  };
}
