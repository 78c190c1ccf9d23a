// The assistant chat: conversation, reply in progress and the composer with voice and files.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useJournaledField } from "@/lib/saving/useJournaledField";
import { journalConfirm } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { fieldLimits } from "@/lib/saving/fieldLimits";
import clsx from "clsx";
import { useLocale, useTranslations } from "use-intl";
import { Loader2, Mic, Paperclip, Send, Trash2, X } from "lucide-react";
import { settingsApi } from "@/api";
import type { AssistantPersonalization, ChatContext } from "@/model/types";
import { AttachmentPreviewCard } from "@/components/attachments/AttachmentPreviewCard";
import { fileDropHandlers } from "@/components/attachments/fileDrop";
import { FilePickerInput } from "@/components/attachments/FilePickerInput";
import { attachmentStatusKey } from "@/components/attachments/attachmentRules";
import { useComposerAttachments } from "@/components/attachments/useComposerAttachments";
import { applyTranscript } from "@/components/voice/transcript";
import { useVADSTTController } from "@/components/voice/useVADSTTController";
import { VoiceIndicator } from "@/components/voice/VoiceIndicator";
import { contextTargetLine, type Translate } from "./chatRules";
import { DeviceRunList } from "./DeviceRunList";
import { LazyMarkdown } from "./LazyMarkdown";
import { PersonalizationNotice } from "./PersonalizationNotice";
import type { AIResponseMeta, PanelMessage, PendingAction, StepDraft } from "./types";
import { useQuickChat } from "./useQuickChat";
import { Button } from "@/components/ui/Button";

export interface QuickChatPanelProps {
  pendingAction?: PendingAction | null;
  clearComposerContextToken?: number;
  onPendingActionConsumed?: () => void;
  onAIResponse?: (content: string, context: ChatContext | undefined, meta: AIResponseMeta) => void;
}

function ContextChip({ context, t }: { context: ChatContext; t: Translate }) {
  const title =
    context.task_title ||
    (context.source === "today_starter" ? t("context.todayStarter") : t("context.generalConversation"));
  return (
    <div className="mb-1 inline-flex max-w-full items-center rounded-full bg-amber-100/80 px-2 py-0.5 text-[11px] text-amber-800 dark:bg-amber-900/40 dark:text-amber-200">
      <span className="truncate">
        {title}
        {context.step_title ? ` · ${context.step_title}` : ""}
      </span>
    </div>
  );
}

function StepDraftPreview({ draft, t }: { draft: StepDraft; t: Translate }) {
  const kind = draft.attemptKind === "content" || draft.attemptKind === "tool_batch" ? draft.attemptKind : "default";
  const review = draft.review;
  const reviewParts = [
    review?.expectationStatus && ["aligned", "partial", "mismatch", "unknown"].includes(review.expectationStatus)
      ? t(`stepReview.expectationStatus.${review.expectationStatus}`)
      : undefined,
    review?.nextAction &&
    ["keep_current_step_open", "run_content_attempt", "mark_step_done", "replan", "fail_step"].includes(
      review.nextAction,
    )
      ? t(`stepReview.nextAction.${review.nextAction}`)
      : undefined,
  ].filter(Boolean);
  return (
    <div
      className="mt-2 rounded-lg border border-dashed border-amber-300 bg-amber-50/60 p-2 dark:border-amber-800 dark:bg-amber-950/30"
      data-testid="step-draft"
    >
      <div className="mb-1 flex flex-wrap items-center gap-2 text-xs text-stone-600 dark:text-stone-300">
        <span className="font-medium">{t("stepDraft.label")}</span>
        {draft.stepTitle ? <span>{draft.stepTitle}</span> : null}
        <span className="rounded bg-white px-1.5 dark:bg-stone-800">{t(`stepDraft.attemptKinds.${kind}`)}</span>
      </div>
      <LazyMarkdown text={draft.content} />
      {reviewParts.length ? <div className="mt-1 text-xs text-stone-500">{reviewParts.join(" · ")}</div> : null}
    </div>
  );
}

function MessageBubble({ message, t, locale }: { message: PanelMessage; t: Translate; locale: string }) {
  const mine = message.role === "user";
  return (
    <div
      className={clsx("flex", mine ? "justify-end" : "justify-start")}
      data-testid={mine ? "chat-user-message" : "chat-assistant-message"}
      data-message-id={message.id}
    >
      <div
        className={clsx(
          "max-w-[85%] min-w-0 rounded-2xl px-3 py-2",
          mine
            ? "rounded-br-md bg-amber-500 text-stone-950"
            : "rounded-bl-md bg-stone-100 text-stone-800 dark:bg-stone-800 dark:text-stone-100",
          message.delivery_status === "failed" && !mine ? "border border-red-200 dark:border-red-900" : "",
        )}
      >
        {message.context ? <ContextChip context={message.context} t={t} /> : null}
        {mine ? (
          <div className="whitespace-pre-wrap break-words text-sm leading-6">{message.content}</div>
        ) : (
          <LazyMarkdown text={message.content} />
        )}
        {message.artifacts?.length ? <DeviceRunList artifacts={message.artifacts} t={t} locale={locale} /> : null}
        {message.attachments?.length ? (
          <div className="mt-2 flex flex-col gap-1">
            {message.attachments.map((a, i) => (
              <AttachmentPreviewCard
                key={`${a.filename}:${a.file_path ?? a.job_id ?? i}`}
                attachment={a}
                className="text-stone-800"
              />
            ))}
          </div>
        ) : null}
      </div>
    </div>
  );
}

export function QuickChatPanel({
  pendingAction,
  clearComposerContextToken = 0,
  onPendingActionConsumed,
  onAIResponse,
}: QuickChatPanelProps) {
  const tIntl = useTranslations("ChatPanel");
  const t = tIntl as unknown as Translate;
  const locale = useLocale();
  const chat = useQuickChat({ t, onAIResponse });
  const files = useComposerAttachments(t("attachments.uploadFailed"));
  const [text, setText] = useState("");
  // The draft is in the journal until it is sent; found again, it is put back here.
  useJournaledField<string>(journalKeys.chatDraft(), text, "", (entry) => {
    if (typeof entry.value === "string") setText((field) => field || entry.value);
  });
  const [focused, setFocused] = useState(false);
  const [personalization, setPersonalization] = useState<AssistantPersonalization | undefined>();
  const listRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLTextAreaElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const pendingTaken = useRef(false);
  const firstScrollDone = useRef(false);
  const olderAnchor = useRef<number | null>(null);

  const voice = useVADSTTController({
    onTranscription: (result) => setText((current) => applyTranscript(current, result.text, { separator: "\n" })),
    onError: (error) => console.error("Voice input error:", error),
  });

  useEffect(() => {
    settingsApi.getPersonalization().then(
      (p) => setPersonalization(p),
      () => setPersonalization(undefined),
    );
  }, []);

  const { send, setComposerContext, busy, loading } = chat;
  const disabled = busy || loading;

  const submit = useCallback(() => {
    const message = text.trim();
    if (!message || busy) return;
    const attachments = files.take();
    setText("");
    void Promise.resolve(send(message, chat.composerContext, attachments)).then(() =>
      journalConfirm(journalKeys.chatDraft(), text),
    );
  }, [text, busy, files, send, chat.composerContext]);

  // A prepared request from the host is taken once, after the history has loaded (a load that
  // ends later would replace the message and the reply it started).
  useEffect(() => {
    if (!pendingAction) {
      pendingTaken.current = false;
      return;
    }
    if (pendingTaken.current || loading) return;
    pendingTaken.current = true;
    const context = pendingAction.context ?? undefined;
    setComposerContext(context);
    if (pendingAction.autoSubmit) void send(pendingAction.prompt, context, []);
    else setText(pendingAction.prompt);
    onPendingActionConsumed?.();
  }, [pendingAction, loading, send, setComposerContext, onPendingActionConsumed]);

  const tokenSeen = useRef(clearComposerContextToken);
  useEffect(() => {
    if (tokenSeen.current === clearComposerContextToken) return;
    tokenSeen.current = clearComposerContextToken;
    setComposerContext(undefined);
  }, [clearComposerContextToken, setComposerContext]);

  // Scrolling: to the end after the first load, smoothly on every change after that.
  useEffect(() => {
    const el = listRef.current;
    if (!el || chat.loading || chat.loadingMore || olderAnchor.current !== null) return;
    if (!firstScrollDone.current) {
      if (el.clientHeight > 0) {
        el.scrollTop = el.scrollHeight;
        firstScrollDone.current = true;
      }
      return;
    }
    el.scrollTo({ top: el.scrollHeight, behavior: "smooth" });
  }, [
    chat.messages,
    chat.statusText,
    chat.streaming?.content,
    chat.stepDraft?.content,
    chat.stepDraft?.review,
    chat.loading,
    chat.loadingMore,
  ]);

  useEffect(() => {
    const el = listRef.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (!firstScrollDone.current && el.clientHeight > 0 && !chat.loading) {
        el.scrollTop = el.scrollHeight;
        firstScrollDone.current = true;
      }
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [chat.loading]);

  useLayoutEffect(() => {
    const el = listRef.current;
    if (!el || olderAnchor.current === null || chat.loadingMore) return;
    el.scrollTop += el.scrollHeight - olderAnchor.current;
    olderAnchor.current = null;
  }, [chat.messages, chat.loadingMore]);

  const onScroll = () => {
    const el = listRef.current;
    if (!el || el.scrollTop > 0 || !chat.hasMore || chat.loading || chat.loadingMore) return;
    olderAnchor.current = el.scrollHeight;
    void chat.loadOlder().then((grew) => {
      if (!grew) olderAnchor.current = null;
    });
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      submit();
    }
  };

  const canAttach = !disabled && !files.uploading;
  const { onDragOver, onDrop } = fileDropHandlers((file) => {
    if (canAttach) void files.upload(file);
  });

  const toggleVoice = () => {
    if (voice.state.isRecording) voice.stopRecording();
    else void voice.startRecording();
  };

  const target = contextTargetLine(chat.composerContext);
  const streaming = chat.streaming;
  const showAttachmentArea = files.uploading || !!files.uploadError || !!files.preview || files.attachments.length > 0;
  const statusKeyClass = (key: string) => (key === "failed" ? "text-red-600" : undefined);

  return (
    <div
      className="flex h-full min-h-0 flex-col"
      data-testid="quick-chat-panel"
      onDragOver={onDragOver}
      onDrop={onDrop}
    >
      <div className="flex items-center justify-end px-3 pt-1">
        {chat.messages.length > 1 ? (
          <button
            type="button"
            title={t("history.clearTitle")}
            aria-label={t("history.clearTitle")}
            disabled={busy}
            onClick={() => void chat.clearHistory()}
            className="rounded p-1.5 text-stone-400 hover:bg-stone-100 hover:text-stone-600 disabled:opacity-40 dark:hover:bg-stone-800"
          >
            <Trash2 className="h-4 w-4" aria-hidden="true" />
          </button>
        ) : (
          <span className="h-7" />
        )}
      </div>
      <div
        ref={listRef}
        onScroll={onScroll}
        className="min-h-0 flex-1 space-y-3 overflow-y-auto px-3 pb-3"
        data-testid="chat-messages"
      >
        {chat.loading ? (
          <div className="flex h-full items-center justify-center py-10">
            <Loader2 className="h-6 w-6 animate-spin text-amber-500" aria-hidden="true" />
          </div>
        ) : (
          <>
            {chat.loadingMore ? (
              <div className="flex items-center justify-center gap-2 text-xs text-stone-500">
                <Loader2 className="h-3 w-3 animate-spin" aria-hidden="true" />
                {t("history.loadingMore")}
              </div>
            ) : null}
            {chat.messages.map((m) => (
              <MessageBubble key={m.id} message={m} t={t} locale={locale} />
            ))}
            {streaming ? (
              <div className="flex justify-start" data-testid="chat-streaming-reply">
                <div className="max-w-[85%] min-w-0 rounded-2xl rounded-bl-md bg-stone-100 px-3 py-2 text-stone-800 dark:bg-stone-800 dark:text-stone-100">
                  {streaming.content ? <LazyMarkdown text={streaming.content} /> : null}
                  {streaming.interrupted ? (
                    <div className="mt-1 flex items-center gap-2 text-xs">
                      <button
                        type="button"
                        data-testid="chat-retry-reply"
                        disabled={busy}
                        onClick={() => void chat.retryReply()}
                        className="rounded-md border border-stone-300 px-2 py-0.5 font-medium text-stone-700 hover:bg-stone-200 disabled:opacity-40 dark:border-stone-600 dark:text-stone-100 dark:hover:bg-stone-700"
                      >
                        {t("disconnected.retry")}
                      </button>
                    </div>
                  ) : (
                    <div className="mt-1 flex items-center gap-2 text-xs text-stone-500" data-testid="chat-status-line">
                      <Loader2 className="h-3 w-3 animate-spin" aria-hidden="true" />
                      {streaming.content ? t("streaming.replying") : (chat.statusText ?? t("streaming.replying"))}
                    </div>
                  )}
                  {chat.stepDraft ? <StepDraftPreview draft={chat.stepDraft} t={t} /> : null}
                  {streaming.artifacts.length ? (
                    <DeviceRunList artifacts={streaming.artifacts} t={t} locale={locale} />
                  ) : null}
                  {streaming.attachments.length ? (
                    <div className="mt-2 flex flex-col gap-1">
                      {streaming.attachments.map((a, i) => (
                        <AttachmentPreviewCard key={`${a.filename}:${a.file_path ?? i}`} attachment={a} />
                      ))}
                    </div>
                  ) : null}
                </div>
              </div>
            ) : busy ? (
              <div className="flex justify-start">
                <div className="rounded-2xl rounded-bl-md bg-stone-100 px-3 py-2 text-xs text-stone-500 dark:bg-stone-800">
                  <span className="flex items-center gap-2">
                    <Loader2 className="h-3 w-3 animate-spin" aria-hidden="true" />
                    {chat.statusText ?? t("thinking.default")}
                  </span>
                  {chat.stepDraft ? <StepDraftPreview draft={chat.stepDraft} t={t} /> : null}
                </div>
              </div>
            ) : null}
          </>
        )}
      </div>
      <div className="border-t border-stone-200 p-3 dark:border-stone-800">
        {personalization &&
        personalization.setup_completed === false &&
        (chat.messages.some((m) => m.role === "assistant") || streaming) ? (
          <div className="mb-2">
            <PersonalizationNotice personalization={personalization} />
          </div>
        ) : null}
        {target ? (
          <div
            className="mb-2 flex items-center gap-2 rounded-lg bg-amber-50 px-2 py-1 text-xs text-amber-800 dark:bg-amber-950/40 dark:text-amber-200"
            data-testid="chat-context-bar"
          >
            <span className="min-w-0 flex-1 truncate">{t("context.activeTarget", { target })}</span>
            <button
              type="button"
              onClick={() => setComposerContext(undefined)}
              aria-label={t("context.clear")}
              title={t("context.clear")}
              className="rounded p-0.5 hover:bg-amber-100 dark:hover:bg-amber-900"
            >
              <X className="h-3.5 w-3.5" aria-hidden="true" />
            </button>
          </div>
        ) : null}
        {showAttachmentArea ? (
          <div className="mb-2 space-y-1" data-testid="chat-attachments">
            <div className="flex items-center gap-2 text-xs">
              {files.uploading ? (
                <span className="flex items-center gap-1 text-stone-500">
                  <Loader2 className="h-3 w-3 animate-spin" aria-hidden="true" />
                  {t("attachments.uploading")}
                </span>
              ) : files.uploadError ? (
                <span className="text-red-600" role="alert">
                  {files.uploadError}
                </span>
              ) : (
                <span />
              )}
              <button
                type="button"
                onClick={files.clear}
                disabled={files.uploading}
                title={t("attachments.removeTitle")}
                className="ml-auto rounded px-2 py-0.5 text-stone-500 hover:bg-stone-100 disabled:opacity-40 dark:hover:bg-stone-800"
              >
                {t("attachments.clear")}
              </button>
            </div>
            {files.preview ? (
              <AttachmentPreviewCard
                attachment={files.preview.attachment}
                overrideUrl={files.preview.address}
                resolveUrl={false}
                statusText={t("attachments.uploading")}
              />
            ) : null}
            {files.attachments.map((a, i) => {
              const key = attachmentStatusKey(a);
              return (
                <AttachmentPreviewCard
                  key={`${a.filename}:${a.file_path ?? a.job_id ?? i}`}
                  attachment={a}
                  statusText={t(`attachments.status.${key}`)}
                  statusClassName={statusKeyClass(key)}
                />
              );
            })}
          </div>
        ) : null}
        <div className="flex items-end gap-2">
          <FilePickerInput
            inputRef={fileRef}
            testId="chat-file-input"
            onFile={(file) => {
              if (canAttach) void files.upload(file);
            }}
          />
          <button
            type="button"
            title={t("attachments.uploadTitle")}
            aria-label={t("attachments.uploadTitle")}
            disabled={!canAttach}
            onClick={() => fileRef.current?.click()}
            className="mb-1 rounded-full p-2 text-stone-500 hover:bg-stone-100 disabled:opacity-40 dark:hover:bg-stone-800"
          >
            <Paperclip className="h-5 w-5" aria-hidden="true" />
          </button>
          <textarea
            ref={inputRef}
            value={text}
            maxLength={fieldLimits.chatMessage}
            data-testid="chat-input"
            rows={focused ? 4 : 2}
            disabled={disabled}
            placeholder={target ? t("placeholder.contextual", { target }) : t("placeholder.general")}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={onKeyDown}
            onFocus={() => {
              setFocused(true);
              setTimeout(() => inputRef.current?.scrollTo?.({ top: inputRef.current.scrollHeight }), 150);
            }}
            onBlur={() => setFocused(false)}
            className="min-h-[2.5rem] min-w-0 flex-1 resize-none rounded-xl border border-stone-200 bg-white px-3 py-2 text-sm outline-none transition-[height] focus:border-amber-400 disabled:opacity-60 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-100"
          />
          <button
            type="button"
            title={voice.state.isRecording ? t("voice.stopTitle") : t("voice.startTitle")}
            aria-label={voice.state.isRecording ? t("voice.stopTitle") : t("voice.startTitle")}
            aria-pressed={voice.state.isRecording}
            data-testid="chat-voice"
            disabled={disabled}
            onClick={toggleVoice}
            className={clsx(
              "relative mb-1 rounded-full p-2 disabled:opacity-40",
              voice.state.isRecording
                ? "bg-amber-100 text-amber-700"
                : "text-stone-500 hover:bg-stone-100 dark:hover:bg-stone-800",
            )}
          >
            <Mic className="h-5 w-5" aria-hidden="true" />
            {voice.state.isRecording ? <VoiceIndicator active={voice.state.isSpeaking} /> : null}
          </button>
          <Button
            type="button"
            data-testid="chat-send"
            aria-label={t("sendAriaLabel")}
            title={t("sendAriaLabel")}
            disabled={disabled || !text.trim()}
            onClick={submit}
            shape="pill"
            className="mb-1 p-2"
          >
            <Send className="h-5 w-5" aria-hidden="true" />
          </Button>
        </div>
      </div>
    </div>
  );
}
