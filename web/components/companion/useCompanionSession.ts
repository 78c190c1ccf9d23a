// The life of one companion session, shared by the companion pages: start or resume it once when
// the page opens, store its events (queued until the session exists or after a failed send), store
// structured records once per key, run the live channel, and end it with the closing summary, from
// the end button or in the background when the page is left. What each page shows and says beside
// that stays with the page, which hands it in through the options.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { companionApi } from "@/api";
import { EventQueue, type PendingEvent } from "./eventQueue";
import { RECORD_CAP, makeRecord, recordKey, type FeedEntry, type FeedKind, type StructuredRecord } from "./feed";
import { STORED_CONTENT, startedContent } from "./storedContents";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

export type CompanionMode = "interactive" | "record_only";
export type LiveState = "idle" | "connecting" | "ready" | "error" | "closed";

export const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

/** What the closing summary is made of, read at the moment the session ends. */
export interface SessionFigures {
  mode: CompanionMode;
  feed: FeedEntry[];
  frameCount: number;
  distractions: string[];
}

type ActiveSession = NonNullable<Awaited<ReturnType<typeof companionApi.getActiveSession>>>;
type SessionBundle = Awaited<ReturnType<typeof companionApi.getLinkedMessages>>;

export interface CompanionSessionOptions {
  taskId: string | null;
  /** The page's current figures; the session reads the latest ones when it needs them. */
  figures: SessionFigures;
  addFeed: (kind: FeedKind, title: string, content: string) => void;
  /** Rebuilds the page from a resumed session; returns the structured records it restored. */
  resume: (active: ActiveSession, bundle: SessionBundle) => StructuredRecord[];
  /** The page's own greeting for a session it has just started. */
  started: (id: string) => void;
  /** Service messages the session does not handle itself, as a parsed object. */
  onMessage: (msg: Record<string, unknown>) => void;
  onChannelClosed?: () => void;
  /** Stops the microphone and the camera before the session ends. */
  stopCapture: () => void;
  closingSummary: (figures: SessionFigures) => string;
  onLeave: () => void;
}

export function useCompanionSession(options: CompanionSessionOptions) {
  const t = useTranslations("CompanionPage");
  const tRef = useRef(t);
  tRef.current = t;
  const { taskId } = options;
  const sourcePage = taskId ? "today" : "standalone";
  const [sessionId, setSessionId] = useState<string | null>(null);
  const [records, setRecords] = useState<StructuredRecord[]>([]);
  const [connecting, setConnecting] = useState(true);
  const [liveState, setLiveState] = useState<LiveState>("idle");
  const [syncError, setSyncError] = useState<string | null>(null);
  const [waiting, setWaiting] = useState<{ on: boolean; message: string }>({ on: false, message: "" });
  const [ending, setEnding] = useState(false);

  const wsRef = useRef<WebSocket | null>(null);
  const queue = useRef(new EventQueue());
  const storedKeys = useRef(new Set<string>());
  const sessionRef = useRef<string | null>(null);
  const endedRef = useRef(false);
  // The end button ends the session once, however often it is pressed.
  const { run: endOnce } = useOneAtATime();
  // Latest options for callbacks installed earlier.
  const latest = useRef(options);
  latest.current = options;

  const closingBody = useCallback(() => {
    const f = latest.current.figures;
    return {
      summary_content: latest.current.closingSummary(f),
      summary_payload_json: {
        sampled_frame_count: f.frameCount,
        distraction_count: f.distractions.length,
        feed_count: f.feed.length,
      },
    };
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
      setSyncError(messageOf(e, tRef.current("errors.eventSync")));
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
          setSyncError(messageOf(e, tRef.current("errors.eventSync")));
        },
      );
    },
    [flushQueue, sendOne],
  );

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
        setSyncError(messageOf(e, tRef.current("errors.recordSync")));
      });
  }, []);

  /** A mode change made by the user: patch the session, store the change and tell the service. */
  const syncModeChange = useCallback(
    (next: CompanionMode) => {
      const id = sessionRef.current;
      if (id)
        companionApi
          .updateSession(id, { mode: next })
          .catch((e) => setSyncError(messageOf(e, tRef.current("errors.modeSync"))));
      storeEvent({
        event_type: "mode_change",
        source: "user",
        content: next === "interactive" ? STORED_CONTENT.switchedInteractive : STORED_CONTENT.switchedRecordOnly,
        payload_json: { mode: next },
      });
      send({ type: "mode_change", mode: next });
    },
    [send, storeEvent],
  );

  const onMessage = (raw: unknown) => {
    let msg: Record<string, unknown>;
    try {
      msg = JSON.parse(String(raw));
    } catch {
      return;
    }
    if (!msg || typeof msg !== "object" || Array.isArray(msg)) return;
    switch (msg.event) {
      case "ready":
        setLiveState("ready");
        break;
      case "note_delta": {
        const record = makeRecord(msg);
        if (!record) break;
        setRecords((prev) => [record, ...prev].slice(0, RECORD_CAP));
        latest.current.addFeed("structured_note", record.title, record.content);
        storeRecord(record);
        break;
      }
      case "utterance_status":
        setWaiting(
          msg.status === "waiting"
            ? { on: true, message: typeof msg.message === "string" ? msg.message : "" }
            : { on: false, message: "" },
        );
        break;
      case "error":
        setSyncError(typeof msg.detail === "string" && msg.detail ? msg.detail : tRef.current("errors.stream"));
        setLiveState("error");
        break;
      default:
        latest.current.onMessage(msg);
        break;
    }
  };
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
          const restored = latest.current.resume(active, bundle);
          setRecords(restored);
          storedKeys.current = new Set(restored.map(recordKey));
          sessionRef.current = active.id;
          setSessionId(active.id);
        } else {
          const created = await companionApi.startSession({
            mode: latest.current.figures.mode,
            source_page: sourcePage,
            ...(taskId ? { related_task_id: taskId } : {}),
          });
          if (closed) return;
          storedKeys.current = new Set();
          setRecords([]);
          sessionRef.current = created.id;
          setSessionId(created.id);
          latest.current.started(created.id);
          storeEvent({
            event_type: "status",
            source: "system",
            content: startedContent(taskId),
            payload_json: { task_id: taskId ?? null, mode: latest.current.figures.mode, source_page: sourcePage },
          });
        }
        await flushQueue();
      } catch (e) {
        if (closed) return;
        const message = messageOf(e, tRef.current("errors.start"));
        setSyncError(message);
        latest.current.addFeed("system", tRef.current("feed.syncFailed"), message);
      } finally {
        if (!closed) setConnecting(false);
      }
    })();
    return () => {
      closed = true;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one session per page; later values reach it through `latest`
  }, []);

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
          mode: latest.current.figures.mode,
          source_page: sourcePage,
          ...(taskId ? { related_task_id: taskId } : {}),
        }),
      );
    };
    ws.onmessage = (e) => onMessageRef.current(e.data);
    ws.onerror = () => setLiveState("error");
    ws.onclose = () => {
      if (wsRef.current === ws) wsRef.current = null;
      latest.current.onChannelClosed?.();
      setLiveState("closed");
    };
    return () => {
      if (ws.readyState === WebSocket.OPEN || ws.readyState === WebSocket.CONNECTING)
        ws.close(1000, "companion_page_cleanup");
      setWaiting({ on: false, message: "" });
    };
  }, [sessionId, sourcePage, taskId]);

  const endNow = useCallback(async () => {
    setEnding(true);
    endedRef.current = true;
    latest.current.stopCapture();
    try {
      const id = sessionRef.current;
      if (id) {
        await flushQueue();
        await companionApi.endSession(id, closingBody());
      }
      wsRef.current?.close(1000, "companion_session_ended");
      latest.current.onLeave();
    } catch (e) {
      const message = messageOf(e, tRef.current("errors.end"));
      setSyncError(message);
      latest.current.addFeed("system", tRef.current("feed.endFailed"), message);
      endedRef.current = false;
      setEnding(false);
    }
  }, [closingBody, flushQueue]);
  const end = useCallback(() => endOnce(endNow), [endOnce, endNow]);

  // Leaving without the end button ends the session in the background.
  useEffect(
    () => () => {
      const id = sessionRef.current;
      if (!id || endedRef.current) return;
      endedRef.current = true;
      wsRef.current?.close(1000, "companion_page_unmount");
      const body = closingBody();
      queue.current
        .flush((event) => companionApi.appendEvent(id, event))
        .catch(() => undefined)
        .then(() => companionApi.endSession(id, body))
        .catch(() => {
          endedRef.current = false;
        });
    },
    [closingBody],
  );

  return {
    sessionId,
    sessionRef,
    records,
    connecting,
    liveState,
    syncError,
    setSyncError,
    waiting,
    ending,
    end,
    send,
    storeEvent,
    syncModeChange,
  };
}
