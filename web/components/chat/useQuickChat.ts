// The assistant chat's state and its conversation with the cloud service: history, sending a
// turn, following its event stream, resuming a turn that was still running, device runs.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { chatApi } from "@/api";
import type { ChatArtifact, ChatContext, UploadAttachment } from "@/model/types";
import { TASK_FAILED_TEXT, type ChatTurnHandlers } from "@/api/sse/reader";
import {
  addAttachment,
  addDeviceRun,
  attachmentsOfArtifacts,
  DRAFT_CLEARING_PHASES,
  extractActiveTurn,
  formatErrorText,
  historyMessage,
  ID_LOOKUP_WAITS_MS,
  localMessageId,
  matchExchangeIds,
  resumeContext,
  statusTextFor,
  type Translate,
} from "./chatRules";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import type { ActiveTurn, AIResponseMeta, PanelMessage, StepDraft, StreamingReply } from "./types";

export const HISTORY_PAGE = 20;
export const DEVICE_WATCH_MS = 2500;
const TERMINAL = new Set(["completed", "failed", "canceled"]);

export interface QuickChatOptions {
  t: Translate;
  onAIResponse?: (content: string, context: ChatContext | undefined, meta: AIResponseMeta) => void;
}

interface Follower {
  content: string;
  attachments: UploadAttachment[];
  artifacts: ChatArtifact[];
  tools: Set<string>;
  taskChanged: boolean;
  terminal?: string;
  stepComplete?: boolean;
  assistantMessageId?: string;
  finished: boolean;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const WELCOME_ID = "welcome-message";
const welcome = (t: Translate): PanelMessage => ({ id: WELCOME_ID, role: "assistant", content: t("welcome") });

export function useQuickChat({ t, onAIResponse }: QuickChatOptions) {
  const [messages, setMessages] = useState<PanelMessage[]>([]);
  const [busy, setBusy] = useState(false);
  const [loading, setLoading] = useState(true);
  const [hasMore, setHasMore] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [statusText, setStatusText] = useState<string | undefined>();
  const [stepDraft, setStepDraft] = useState<StepDraft | undefined>();
  const [streaming, setStreaming] = useState<StreamingReply | undefined>();
  const [composerContext, setComposerContext] = useState<ChatContext | undefined>();
  const [activeTurn, setActiveTurn] = useState<ActiveTurn | undefined>();
  const [pendingResume, setPendingResume] = useState<string | undefined>();
  const [loadCount, setLoadCount] = useState(0);

  const tRef = useRef(t);
  tRef.current = t;
  const onAIResponseRef = useRef(onAIResponse);
  onAIResponseRef.current = onAIResponse;
  const mounted = useRef(true);
  const busyRef = useRef(false);
  const { run: sendOnce } = useOneAtATime();
  const { run: clearOnce } = useOneAtATime();
  const loadGen = useRef(0);
  const firstLoadDone = useRef(false);
  const lastDeviceReload = useRef(0);
  const messagesRef = useRef(messages);
  messagesRef.current = messages;
  const streamingRef = useRef(streaming);
  streamingRef.current = streaming;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const setBusyBoth = (value: boolean) => {
    busyRef.current = value;
    setBusy(value);
  };

  const clearTurn = () => {
    setActiveTurn(undefined);
    setPendingResume(undefined);
    setStepDraft(undefined);
    setStreaming(undefined);
  };

  // `keepOnFailure`: a failed reload leaves the shown conversation as it is (a retry).
  const loadHistory = useCallback(async ({ spinner = true, keepOnFailure = false } = {}) => {
    const gen = ++loadGen.current;
    if (spinner) setLoading(true);
    try {
      const reply = await chatApi.getHistory({ limit: HISTORY_PAGE });
      if (!mounted.current || gen !== loadGen.current) return;
      const all = (reply?.messages ?? []).map(historyMessage);
      const { messages: rest, active } = extractActiveTurn(all, Date.now());
      setMessages(rest.length ? rest : [welcome(tRef.current)]);
      setActiveTurn(active);
      setPendingResume(active?.turnId);
      setStepDraft(undefined);
      setStreaming(
        active
          ? {
              content: active.content,
              context: active.context,
              attachments: active.assistantAttachments,
              artifacts: active.assistantArtifacts,
              turnId: active.turnId,
              assistantMessageId: active.assistantMessageId,
              deliveryStatus: active.deliveryStatus,
            }
          : undefined,
      );
      setHasMore(reply?.has_more === true);
      setComposerContext(resumeContext(all));
    } catch (err) {
      if (!mounted.current || gen !== loadGen.current) return;
      console.error("Failed to load chat history:", err);
      if (keepOnFailure) return;
      clearTurn();
      setMessages([welcome(tRef.current)]);
      setComposerContext(undefined);
      setHasMore(false);
    } finally {
      if (mounted.current && gen === loadGen.current) {
        if (spinner) setLoading(false);
        firstLoadDone.current = true;
        setLoadCount((n) => n + 1);
      }
    }
  }, []);

  useEffect(() => {
    void loadHistory();
  }, [loadHistory]);

  /** Looks up the service's ids of a finished exchange for the host. */
  const reportResponse = useCallback(
    async (
      content: string,
      context: ChatContext | undefined,
      sent: { text: string; sentAt: number },
      follower: Follower,
    ) => {
      const report = onAIResponseRef.current;
      if (!report) return;
      const meta: AIResponseMeta = {
        hasTaskMutation: follower.taskChanged,
        mutationTools: [...follower.tools],
        assistantMessageId: follower.assistantMessageId,
      };
      try {
        let found: { chatId?: string; userMessageId?: string; assistantMessageId?: string } = {};
        for (let pass = 0; pass < 4; pass++) {
          if (pass > 0) await sleep(ID_LOOKUP_WAITS_MS[pass - 1]);
          const reply = await chatApi.getHistory({ limit: 12 });
          if (typeof reply?.chat_id === "string") found.chatId = reply.chat_id;
          const ids = matchExchangeIds(
            reply?.messages ?? [],
            { text: sent.text, context, sentAt: sent.sentAt },
            content,
          );
          found = {
            ...found,
            userMessageId: ids.userMessageId ?? found.userMessageId,
            assistantMessageId: ids.assistantMessageId ?? found.assistantMessageId,
          };
          if (found.userMessageId && found.assistantMessageId) break;
        }
        const merged: AIResponseMeta = { ...meta };
        for (const [k, v] of Object.entries(found))
          if (v !== undefined) (merged as unknown as Record<string, unknown>)[k] = v;
        report(content, context, merged);
      } catch {
        report(content, context, meta);
      }
    },
    [],
  );

  /** Follows one turn to its end; returns the follower so the caller can see how it ended. */
  const followTurn = useCallback(
    async (
      turnId: string,
      start: Omit<Follower, "finished" | "tools" | "taskChanged" | "terminal">,
      context: ChatContext | undefined,
      errorPrefixKey: "error.prefix" | "resume.errorPrefix",
      sent: { text: string; sentAt: number },
      alive: () => boolean,
    ): Promise<Follower> => {
      const f: Follower = { ...start, tools: new Set(), taskChanged: false, finished: false };
      const tr = () => tRef.current;
      const show = (deliveryStatus: string | undefined) => {
        if (!alive()) return;
        setStreaming({
          content: f.content,
          context,
          attachments: f.attachments,
          artifacts: f.artifacts,
          turnId,
          assistantMessageId: f.assistantMessageId,
          deliveryStatus,
          stepComplete: f.stepComplete,
        });
      };
      const finish = (content: string, status: "completed" | "failed" | "canceled" | "suspended") => {
        if (f.finished || !alive()) return;
        f.finished = true;
        clearTurn();
        setStatusText(undefined);
        const message: PanelMessage = {
          id: f.assistantMessageId ?? localMessageId(),
          role: "assistant",
          content,
          turn_id: turnId,
          delivery_status: status === "failed" ? "failed" : status === "canceled" ? "canceled" : "completed",
          context,
        };
        if (f.attachments.length) message.attachments = f.attachments;
        if (f.artifacts.length) message.artifacts = f.artifacts;
        setMessages((list) => [...list, message]);
        void reportResponse(content, context, sent, f);
      };
      const handlers: ChatTurnHandlers = {
        onMeta: (data) => {
          if (typeof data.assistant_message_id === "string") f.assistantMessageId = data.assistant_message_id;
        },
        onSnapshot: (snap) => {
          if (!alive()) return;
          f.content = snap.content;
          if (snap.stepComplete !== undefined) f.stepComplete = snap.stepComplete;
          if (snap.assistantMessageId) f.assistantMessageId = snap.assistantMessageId;
          if (snap.content) setStepDraft(undefined);
          f.attachments = [];
          f.artifacts = [];
          if (snap.artifacts) {
            f.artifacts = [...(snap.artifacts as ChatArtifact[])];
            f.attachments = attachmentsOfArtifacts(f.artifacts);
          }
          f.terminal = snap.deliveryStatus && TERMINAL.has(snap.deliveryStatus) ? snap.deliveryStatus : undefined;
          show(snap.deliveryStatus);
        },
        onStatus: (phase, info) => {
          if (!alive()) return;
          if (DRAFT_CLEARING_PHASES.has(phase)) setStepDraft(undefined);
          const title = typeof info?.title === "string" && info.title ? info.title : undefined;
          const tool = typeof info?.tool === "string" ? info.tool : undefined;
          const text = statusTextFor(phase, { title, tool }, f.content !== "", tr());
          if (text !== undefined) setStatusText(text);
        },
        onDraft: (draft) => {
          if (alive()) setStepDraft({ ...draft, review: undefined });
        },
        onThink: (think) => {
          if (!alive()) return;
          setStepDraft((d) =>
            d && (!d.stepId || !think.stepId || d.stepId === think.stepId) ? { ...d, review: think } : d,
          );
        },
        onChunk: (text) => {
          if (!alive()) return;
          f.content += text;
          f.terminal = undefined;
          setStatusText(undefined);
          setStepDraft(undefined);
          show("streaming");
        },
        onFinal: (answer) =>
          finish(typeof answer === "string" && answer ? answer : answer ? String(answer) : f.content, "completed"),
        onSuspend: (message) => finish(message, "suspended"),
        onArtifact: (artifact) => {
          if (!alive()) return;
          const type = artifact.artifact_type;
          if (type === "task_mutation") {
            f.taskChanged = true;
            if (typeof artifact.tool === "string" && artifact.tool) f.tools.add(artifact.tool);
            return;
          }
          if (type === "attachment") {
            const a = artifact.attachment as UploadAttachment | undefined;
            if (!a || typeof a !== "object" || !a.filename || !a.file_path) return;
            f.attachments = addAttachment(f.attachments, a);
          } else if (type === "device_run") {
            f.artifacts = addDeviceRun(f.artifacts, artifact as ChatArtifact);
          } else return;
          show(f.terminal ?? "streaming");
        },
        onError: (text) => {
          const shown = text === TASK_FAILED_TEXT ? tr()("error.taskFailed") : text;
          finish(formatErrorText(shown, tr()(errorPrefixKey), tr()("error.unknown")), "failed");
        },
      };
      await chatApi.streamTurn(turnId, handlers);
      if (!f.finished && f.terminal) finish(f.content, f.terminal as "completed" | "failed" | "canceled");
      return f;
    },
    [reportResponse],
  );

  const sendNow = useCallback(
    async (text: string, context: ChatContext | undefined, attachments: UploadAttachment[]) => {
      const message = text.trim();
      if (!message || busyRef.current) return;
      const sentAt = Date.now();
      const localId = `local-chat-run-${sentAt}-user`;
      const user: PanelMessage = { id: localId, role: "user", content: message, context };
      if (attachments.length) user.attachments = attachments;
      setMessages((list) => [...list, user]);
      setBusyBoth(true);
      setStatusText(statusTextFor("routing", undefined, false, tRef.current));
      setStepDraft(undefined);
      setStreaming({ content: "", context, attachments: [], artifacts: [] });
      let turnId: string | undefined;
      let finished = false;
      const alive = () => mounted.current;
      try {
        const body: { message: string; context?: ChatContext; attachments?: UploadAttachment[] } = { message };
        if (context) body.context = context;
        if (attachments.length) body.attachments = attachments;
        const turn = await chatApi.createTurn(body);
        if (!alive()) return;
        turnId = turn.turn_id;
        setActiveTurn({
          turnId,
          context,
          userMessage: message,
          startedAt: sentAt,
          content: "",
          assistantMessageId: turn.assistant_message_id,
          assistantAttachments: [],
          assistantArtifacts: [],
          deliveryStatus: turn.status,
        });
        if (turn.user_message_id)
          setMessages((list) => list.map((m) => (m.id === localId ? { ...m, id: turn.user_message_id } : m)));
        setStreaming((s) =>
          s ? { ...s, turnId, assistantMessageId: turn.assistant_message_id, deliveryStatus: turn.status } : s,
        );
        const f = await followTurn(
          turnId,
          { content: "", attachments: [], artifacts: [], assistantMessageId: turn.assistant_message_id },
          context,
          "error.prefix",
          { text: message, sentAt },
          alive,
        );
        finished = f.finished;
        // The stream ended without the reply: stop showing it as being written.
        if (!finished && alive()) setStreaming((s) => (s ? { ...s, interrupted: true } : s));
      } catch (err) {
        if (!alive()) return;
        console.error("Failed to send chat message:", err);
        setStatusText(undefined);
        if (turnId) {
          setStreaming((s) => (s ? { ...s, deliveryStatus: "streaming", interrupted: true } : s));
          setMessages((list) => [
            ...list,
            {
              id: localMessageId("chat-disconnected-message"),
              role: "assistant",
              content: tRef.current("disconnected.continues"),
            },
          ]);
        } else {
          clearTurn();
          setMessages((list) => [
            ...list,
            {
              id: localMessageId("chat-error-message"),
              role: "assistant",
              content: tRef.current("disconnected.error"),
            },
          ]);
        }
      } finally {
        if (alive()) {
          setBusyBoth(false);
          setStatusText(undefined);
        }
      }
    },
    [followTurn],
  );
  // One message per press of Send (or Enter), however fast the service answers.
  const send = useCallback(
    (text: string, context: ChatContext | undefined, attachments: UploadAttachment[]) =>
      sendOnce(() => sendNow(text, context, attachments)),
    [sendOnce, sendNow],
  );

  // Resume: once per history load, follow the turn that was still running.
  useEffect(() => {
    if (loading || !activeTurn || pendingResume !== activeTurn.turnId) return;
    setPendingResume(undefined);
    const turn = activeTurn;
    const gen = loadGen.current;
    const alive = () => mounted.current && gen === loadGen.current;
    setBusyBoth(true);
    if (turn.content) {
      setStreaming({
        content: turn.content,
        context: turn.context,
        attachments: turn.assistantAttachments,
        artifacts: turn.assistantArtifacts,
        turnId: turn.turnId,
        assistantMessageId: turn.assistantMessageId,
        deliveryStatus: turn.deliveryStatus,
      });
    } else {
      setStatusText(tRef.current("resume.recovering"));
    }
    void (async () => {
      let f: Follower | undefined;
      try {
        f = await followTurn(
          turn.turnId,
          {
            content: turn.content,
            attachments: turn.assistantAttachments,
            artifacts: turn.assistantArtifacts,
            stepComplete: turn.stepComplete,
            assistantMessageId: turn.assistantMessageId,
          },
          turn.context,
          "resume.errorPrefix",
          { text: turn.userMessage, sentAt: turn.startedAt },
          alive,
        );
      } catch (err) {
        if (!alive()) return;
        console.error("Failed to resume chat turn:", err);
        void loadHistory({ spinner: false });
      }
      if (!mounted.current) return;
      setBusyBoth(false);
      setStatusText(undefined);
      if (f && alive() && !f.finished && !f.terminal) {
        const follower = f;
        setStreaming({
          content: follower.content,
          context: turn.context,
          attachments: follower.attachments,
          artifacts: follower.artifacts,
          turnId: turn.turnId,
          assistantMessageId: follower.assistantMessageId,
          deliveryStatus: turn.deliveryStatus,
          stepComplete: follower.stepComplete,
          interrupted: true,
        });
      }
    })();
  }, [loading, activeTurn, pendingResume, loadCount, followTurn, loadHistory]);

  // Device runs waiting on the user: watch their turns until they move on.
  useEffect(() => {
    if (loading || activeTurn) return;
    const watched: string[] = [];
    const live = new Set<string>();
    for (const m of messages) {
      if (m.role !== "assistant") continue;
      for (const a of m.artifacts ?? []) {
        if (a.artifact_type !== "device_run") continue;
        const status = String((a as { status?: unknown }).status ?? "");
        if (!["approval_required", "running", "queued"].includes(status)) continue;
        const id = String(m.turn_id ?? "").trim();
        if (!id) continue;
        if (!watched.includes(id)) watched.push(id);
        if (status === "running" || status === "queued") live.add(id);
      }
    }
    if (watched.length === 0) return;
    let current = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const pass = async () => {
      for (const id of watched) {
        let status = "";
        try {
          status = String((await chatApi.getTurn(id))?.status ?? "")
            .trim()
            .toLowerCase();
        } catch {
          continue;
        }
        if (!current) return;
        if (status === "awaiting_input") {
          if (live.has(id) && Date.now() - lastDeviceReload.current >= DEVICE_WATCH_MS) {
            lastDeviceReload.current = Date.now();
            void loadHistory({ spinner: false });
          }
        } else if (status) {
          setStatusText((s) => s ?? tRef.current("resume.recovering"));
          lastDeviceReload.current = Date.now();
          void loadHistory({ spinner: false });
          return;
        }
      }
      if (current) timer = setTimeout(pass, DEVICE_WATCH_MS);
    };
    // A reload made by this watch restarts it: keep passes at least 2.5 s apart, so a run the
    // history still shows as running on a finished turn cannot make it reload without pause.
    const wait = Math.max(0, lastDeviceReload.current + DEVICE_WATCH_MS - Date.now());
    if (wait > 0) timer = setTimeout(pass, wait);
    else void pass();
    return () => {
      current = false;
      if (timer !== null) clearTimeout(timer);
    };
  }, [messages, loading, activeTurn, loadHistory]);

  const loadOlder = useCallback(async (): Promise<boolean> => {
    const first = messagesRef.current[0];
    if (!hasMore || loading || loadingMore || !first?.id) return false;
    setLoadingMore(true);
    try {
      const reply = await chatApi.getHistory({ limit: HISTORY_PAGE, before_id: first.id });
      if (!mounted.current) return false;
      const older = (reply?.messages ?? []).map(historyMessage);
      if (older.length === 0) setHasMore(false);
      else {
        setMessages((list) => [...older, ...list]);
        setHasMore(reply?.has_more === true);
      }
      return older.length > 0;
    } catch (err) {
      console.error("Failed to load more history:", err);
      return false;
    } finally {
      if (mounted.current) setLoadingMore(false);
    }
  }, [hasMore, loading, loadingMore]);

  /** Picks a torn reply up again: the reloaded history resumes its turn when it still runs. */
  const retryReply = useCallback(async () => {
    if (busyRef.current) return;
    await loadHistory({ spinner: false, keepOnFailure: true });
  }, [loadHistory]);

  const clearHistoryNow = useCallback(async () => {
    if (busyRef.current) return;
    try {
      await chatApi.clearHistory();
    } catch (err) {
      console.error("Failed to clear chat history:", err);
      return;
    }
    if (!mounted.current) return;
    loadGen.current += 1;
    clearTurn();
    setMessages([welcome(tRef.current)]);
    setComposerContext(undefined);
  }, []);
  const clearHistory = useCallback(() => clearOnce(() => clearHistoryNow()), [clearOnce, clearHistoryNow]);

  // The welcome message speaks the language in effect now, not the one it was made in.
  const shown = useMemo(
    () => messages.map((m) => (m.id === WELCOME_ID && m.role === "assistant" ? { ...m, content: t("welcome") } : m)),
    [messages, t],
  );

  return {
    messages: shown,
    busy,
    loading,
    hasMore,
    loadingMore,
    statusText,
    stepDraft,
    streaming,
    composerContext,
    setComposerContext,
    send,
    loadOlder,
    clearHistory,
    retryReply,
  };
}
