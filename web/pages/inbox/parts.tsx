// The inbox's pieces: capture bar, filter chips, item card, detail panel and mobile drawer.
import { useEffect, useRef, useState } from "react";
import { Radio, RadioGroup } from "@/components/ui/RadioGroup";
import clsx from "clsx";
import { Mic, MicOff, Send, Sparkles, Trash2, X } from "lucide-react";
import { useLocale, useTranslations } from "use-intl";
import { AdornedInput } from "@/components/ui/pieces";
import { useDictation } from "@/components/voice/useDictation";
import type { InboxItem } from "@/model/types";
import { applyTranscript } from "@/components/voice/transcript";
import { captureRequestOf, type CaptureRequest } from "./capture";
import { inboxCardLabel } from "./cardLabel";
import { Button } from "@/components/ui/Button";
import { DialogLayer, layerTrigger } from "@/components/layer";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import { Tab, TabList, tabIds } from "@/components/ui/Tabs";
import { useJournaledField } from "@/lib/saving/useJournaledField";
import { journalConfirm, journalDrop } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { fieldLimits } from "@/lib/saving/fieldLimits";
import { JournalConflict } from "@/components/journal/JournalConflict";

export const FILTERS = ["all", "task", "reminder", "idea", "pending"] as const;
export type InboxFilter = (typeof FILTERS)[number];
const CATEGORIES = ["task", "reminder", "idea", "pending"] as const;

export function InboxInputBar({ onSubmit }: { onSubmit: (request: CaptureRequest) => Promise<boolean> }) {
  const t = useTranslations("Inbox.input");
  const [text, setText] = useState("");
  const [dictated, setDictated] = useState(false);
  const [sending, setSending] = useState(false);
  // What is typed here is in the journal until it is captured; found again, it is put back here.
  useJournaledField<string>(journalKeys.inboxCapture(), text, "", (entry) => {
    if (typeof entry.value === "string") setText((field) => field || entry.value);
  });
  const voice = useDictation(
    {
      onTranscript: (part) => {
        setText((field) => applyTranscript(field, part, { separator: " " }));
        setDictated(true);
      },
      onError: (err) => console.error("Voice input error:", err),
    },
    { testId: "inbox-voice-indicator" },
  );
  const submit = async () => {
    const request = captureRequestOf(text, dictated);
    if (!request || sending) return;
    setSending(true);
    const ok = await onSubmit(request);
    setSending(false);
    // A failed capture keeps the text (and its dictated mark) for another try.
    if (ok) {
      void journalConfirm(journalKeys.inboxCapture(), text);
      setText("");
      setDictated(false);
    }
  };
  const recording = voice?.recording === true;
  return (
    <div className="space-y-2">
      <AdornedInput
        value={text}
        maxLength={fieldLimits.inboxContent}
        disabled={recording}
        placeholder={t("placeholder")}
        // Room on the right for both the microphone and the send button.
        className={voice ? "!pr-20" : undefined}
        onChange={(e) => {
          setText(e.target.value);
          if (!e.target.value) setDictated(false);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            void submit();
          }
        }}
        data-testid="inbox-capture"
        rightAdornment={
          <div className="flex items-center gap-1">
            {voice ? (
              <button
                type="button"
                onClick={() => (recording ? void voice.stop() : voice.start())}
                aria-label={recording ? t("stopVoice") : t("startVoice")}
                className={clsx(
                  "rounded-full p-1.5",
                  recording ? "bg-rose-100 text-rose-600" : "text-stone-400 hover:text-stone-700",
                )}
                data-testid="inbox-voice"
              >
                {recording ? <MicOff className="h-4 w-4" /> : <Mic className="h-4 w-4" />}
              </button>
            ) : null}
            <Button
              type="button"
              onClick={() => void submit()}
              disabled={!text.trim() || sending}
              aria-label={t("placeholder")}
              shape="pill"
              className="p-1.5"
            >
              <Send className="h-4 w-4" />
            </Button>
          </div>
        }
      />
      {recording && voice?.indicator ? voice.indicator : null}
    </div>
  );
}

/** The list the filter's tabs show, and the id of the chosen tab (which names it). */
export const INBOX_LIST_PANEL = "inbox-list-panel";
export const inboxFilterTab = (f: InboxFilter) => tabIds("inbox-filter", f).tab;

export function InboxFilterBar({ value, onChange }: { value: InboxFilter; onChange: (f: InboxFilter) => void }) {
  const t = useTranslations("Inbox.categories");
  return (
    <TabList label={t("filterLabel")} className="flex gap-2 overflow-x-auto pb-1">
      {FILTERS.map((f) => (
        <Tab
          key={f}
          id={inboxFilterTab(f)}
          controls={INBOX_LIST_PANEL}
          selected={value === f}
          onClick={() => onChange(f)}
          className={clsx(
            "shrink-0 rounded-full px-3.5 py-1.5 text-sm font-medium",
            value === f
              ? "bg-stone-900 text-white dark:bg-amber-500 dark:text-stone-950"
              : "bg-white text-stone-600 hover:bg-stone-100 dark:bg-stone-900 dark:text-stone-300",
          )}
          data-testid={`inbox-filter-${f}`}
        >
          {t(f)}
        </Tab>
      ))}
    </TabList>
  );
}

const CATEGORY_TONE: Record<string, string> = {
  task: "bg-sky-100 text-sky-800 dark:bg-sky-900/40 dark:text-sky-200",
  reminder: "bg-rose-100 text-rose-800 dark:bg-rose-900/40 dark:text-rose-200",
  idea: "bg-violet-100 text-violet-800 dark:bg-violet-900/40 dark:text-violet-200",
  pending: "bg-stone-100 text-stone-700 dark:bg-stone-800 dark:text-stone-300",
};

export function InboxItemCard({
  item,
  selected,
  onOpen,
  onMakeTask,
}: {
  item: InboxItem;
  selected: boolean;
  onOpen: () => void;
  onMakeTask: () => void;
}) {
  const t = useTranslations("Inbox");
  const locale = useLocale();
  const label = inboxCardLabel(item.created_at, locale);
  const labelText = label.kind === "yesterday" ? t("card.yesterday") : label.kind === "none" ? "" : label.text;
  return (
    <li
      className={clsx(
        "cursor-pointer rounded-2xl border bg-white p-4 shadow-sm transition-colors dark:bg-stone-900",
        selected
          ? "border-amber-300 ring-2 ring-amber-100 dark:ring-amber-900"
          : "border-stone-100 hover:border-stone-200 dark:border-stone-800",
      )}
      onClick={onOpen}
      data-testid="inbox-card"
      {...layerTrigger("inbox-drawer")}
      data-category={item.category}
      data-source={item.source}
    >
      {/* The card opens on a press anywhere on it; its text is the button that keyboards and
          screen readers reach (its click reaches the card). */}
      <button
        type="button"
        className="block w-full rounded-xl text-left focus-visible:outline focus-visible:outline-2 focus-visible:outline-offset-4 focus-visible:outline-amber-500"
        data-testid="inbox-card-open"
      >
        <span className="flex items-center justify-between gap-2">
          <span
            className={clsx(
              "rounded-full px-2 py-0.5 text-xs font-semibold",
              CATEGORY_TONE[item.category] ?? CATEGORY_TONE.pending,
            )}
            data-testid="inbox-card-category"
          >
            {t(`categories.${CATEGORIES.includes(item.category as never) ? item.category : "pending"}`)}
          </span>
          <span className="text-xs text-stone-500">{labelText}</span>
        </span>
        <span
          className="mt-2 block whitespace-pre-wrap break-words text-sm text-stone-800 dark:text-stone-100"
          data-testid="inbox-card-content"
        >
          {item.content}
        </span>
        {item.voice_transcript ? (
          <span className="mt-1 block text-xs text-stone-500">
            {t("card.voiceTranscript", { snippet: item.voice_transcript.slice(0, 20) })}
          </span>
        ) : null}
      </button>
      {item.category === "task" ? (
        <div className="mt-3 flex items-center gap-2">
          {item.task_id ? (
            <span className="rounded-full bg-emerald-100 px-2 py-0.5 text-xs text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-200">
              {t("card.scheduled")}
            </span>
          ) : null}
          <button
            type="button"
            onClick={(e) => {
              e.stopPropagation();
              onMakeTask();
            }}
            className="ml-auto inline-flex items-center gap-1 rounded-full border border-amber-200 bg-amber-50 px-3 py-1 text-xs font-medium text-amber-800 hover:bg-amber-100 dark:border-amber-800 dark:bg-amber-900/30 dark:text-amber-200"
            data-testid="inbox-card-decompose"
          >
            <Sparkles className="h-3.5 w-3.5" /> {t("card.helpDecompose")}
          </button>
        </div>
      ) : null}
    </li>
  );
}

export interface ItemEditorHandlers {
  /** The item as stored after the save, or null when the save failed (the editor keeps what was typed). */
  onSave: (content: string, category: string) => Promise<InboxItem | null>;
  onMakeTask: (autoDecompose: boolean) => void;
  onEditTask: () => void;
}

// The editor's fields. They follow the stored item until the person changes them; what was typed
// then stays until it is saved (the fields then show the item as stored) or the editor moves to
// another item, also when the list is loaded again (new objects of the same item) or a save failed.
// A field nobody touched takes a new stored value.
function useItemFields(item: InboxItem) {
  const [content, setContent] = useState(item.content);
  const [category, setCategory] = useState(item.category);
  // What is typed is in the journal until the service has it (the inbox page sends an entry again
  // as it opens); one whose item changed on the service meanwhile is offered here beside it.
  const journalKey = journalKeys.inboxItem(item.id);
  const [conflict, setConflict] = useState(false);
  useJournaledField<string>(journalKey, content, item.content, (entry, replay) => {
    if (typeof entry.value !== "string") return;
    setContent(entry.value);
    setConflict(replay === "conflict");
  });
  const stored = useRef({ id: item.id, content: item.content, category: item.category });
  useEffect(() => {
    const before = stored.current;
    stored.current = { id: item.id, content: item.content, category: item.category };
    if (before.id !== item.id) {
      setContent(item.content);
      setCategory(item.category);
      return;
    }
    setContent((typed) => (typed === before.content ? item.content : typed));
    setCategory((chosen) => (chosen === before.category ? item.category : chosen));
  }, [item.id, item.content, item.category]);
  const dirty = content !== item.content || category !== item.category;
  const takeStored = (saved: InboxItem, sent: string) => {
    void journalConfirm(journalKey, sent);
    setConflict(false);
    setContent(saved.content);
    setCategory(saved.category);
  };
  const takeLatest = () => {
    setConflict(false);
    setContent(item.content);
    void journalDrop(journalKey);
  };
  return { content, setContent, category, setCategory, dirty, takeStored, conflict, takeLatest };
}

function CategoryChoice({ value, onChange, row }: { value: string; onChange: (c: string) => void; row?: boolean }) {
  const t = useTranslations("Inbox.categories");
  return (
    <RadioGroup label={t("choiceLabel")} className={clsx("gap-2", row ? "grid grid-cols-4" : "grid grid-cols-2")}>
      {CATEGORIES.map((c, i) => (
        <Radio
          key={c}
          checked={value === c}
          tabStop={value === c || (i === 0 && !(CATEGORIES as readonly string[]).includes(value))}
          onClick={() => onChange(c)}
          className={clsx(
            "rounded-xl border px-2 py-2 text-sm font-medium",
            value === c
              ? "border-amber-400 bg-amber-50 text-amber-800 dark:bg-amber-900/30 dark:text-amber-200"
              : "border-stone-200 dark:border-stone-700",
          )}
        >
          {t(c)}
        </Radio>
      ))}
    </RadioGroup>
  );
}

function EditorButtons({
  item,
  fields,
  handlers,
  onSaved,
}: {
  item: InboxItem;
  fields: ReturnType<typeof useItemFields>;
  handlers: ItemEditorHandlers;
  onSaved?: () => void;
}) {
  const t = useTranslations();
  // One save at a time: a second press of any of these buttons while a save runs sends nothing.
  const saving = useOneAtATime();
  const save = async () => {
    const sent = fields.content;
    const saved = await saving.run(() => handlers.onSave(sent, fields.category));
    if (saved) fields.takeStored(saved, sent);
    return Boolean(saved);
  };
  const saveFirst = async () => !fields.dirty || (await save());
  return (
    <>
      {fields.conflict ? (
        <JournalConflict
          testId="inbox-detail-conflict"
          onKeepMine={() => void save()}
          onUseLatest={fields.takeLatest}
        />
      ) : null}
      {item.task_id ? (
        <button
          type="button"
          onClick={async () => {
            if (await saveFirst()) handlers.onEditTask();
          }}
          className="w-full rounded-full border border-stone-300 px-4 py-2 text-sm font-medium dark:border-stone-700"
        >
          {t("TimelineSection.actions.editTask")}
        </button>
      ) : null}
      {fields.category === "task" ? (
        <Button
          type="button"
          onClick={async () => {
            if (await saveFirst()) handlers.onMakeTask(Boolean(item.task_id));
          }}
          shape="pill"
          className="inline-flex w-full items-center justify-center gap-1.5 px-4 py-2 text-sm"
          data-testid="inbox-detail-decompose"
        >
          <Sparkles className="h-4 w-4" />{" "}
          {item.task_id ? t("Inbox.detail.continueDecompose") : t("Inbox.detail.helpDecompose")}
        </Button>
      ) : null}
      {onSaved || fields.dirty ? (
        <button
          type="button"
          onClick={async () => {
            if (await save()) onSaved?.();
          }}
          className="w-full rounded-full bg-stone-900 px-4 py-2 text-sm font-medium text-white dark:bg-stone-100 dark:text-stone-900"
          data-testid="inbox-detail-save"
        >
          {t("Inbox.detail.saveChanges")}
        </button>
      ) : null}
    </>
  );
}

export function InboxDetailPanel({
  item,
  handlers,
  onDelete,
}: {
  item: InboxItem;
  handlers: ItemEditorHandlers;
  onDelete: () => void;
}) {
  const t = useTranslations("Inbox.detail");
  const fields = useItemFields(item);
  return (
    <aside
      className="sticky top-6 space-y-4 rounded-3xl border border-stone-100 bg-white p-5 shadow-sm dark:border-stone-800 dark:bg-stone-900"
      data-testid="inbox-detail"
    >
      <h2 className="text-lg font-semibold">{t("title")}</h2>
      <div className="space-y-2">
        <p className="text-sm font-medium text-stone-500">{t("whatIsThis")}</p>
        <CategoryChoice value={fields.category} onChange={fields.setCategory} />
      </div>
      <textarea
        value={fields.content}
        maxLength={fieldLimits.inboxContent}
        onChange={(e) => fields.setContent(e.target.value)}
        placeholder={t("contentPlaceholder")}
        rows={5}
        className="w-full rounded-2xl border border-stone-200 p-3 text-sm outline-none focus:ring-2 focus:ring-amber-200 dark:border-stone-700 dark:bg-stone-800"
        data-testid="inbox-detail-content"
      />
      <div className="space-y-2">
        <EditorButtons item={item} fields={fields} handlers={handlers} />
        <button
          type="button"
          onClick={onDelete}
          className="inline-flex w-full items-center justify-center gap-1.5 rounded-full px-4 py-2 text-sm text-rose-600 hover:bg-rose-50 dark:hover:bg-rose-950"
          data-testid="inbox-detail-delete"
          data-destructive=""
        >
          <Trash2 className="h-4 w-4" /> {t("delete")}
        </button>
      </div>
    </aside>
  );
}

export function InboxMobileDrawer({
  item,
  handlers,
  onClose,
}: {
  item: InboxItem;
  handlers: ItemEditorHandlers;
  onClose: () => void;
}) {
  const t = useTranslations("Inbox.detail");
  const tCommon = useTranslations("InboxPage.common");
  const fields = useItemFields(item);
  return (
    // Above the bottom bar and its assistant button, so the buttons at the sheet's foot take the tap.
    <DialogLayer
      layer="inbox-drawer"
      open
      onClose={onClose}
      label={t("title")}
      overlayClassName="fixed inset-0 z-[55] flex items-end bg-stone-950/40"
      overlayTestId="inbox-drawer"
      className="max-h-[min(85vh,100%)] w-full space-y-4 overflow-y-auto rounded-t-3xl bg-white p-5 pb-[calc(2rem+env(safe-area-inset-bottom))] outline-none dark:bg-stone-900"
    >
      <div className="flex items-center justify-between">
        <h2 className="text-lg font-semibold">{t("title")}</h2>
        <button
          type="button"
          onClick={onClose}
          aria-label={tCommon("close")}
          title={tCommon("close")}
          data-layer-action=""
          className="rounded-full p-1.5 text-stone-600 dark:text-stone-400"
        >
          <X className="h-5 w-5" aria-hidden="true" />
        </button>
      </div>
      <CategoryChoice value={fields.category} onChange={fields.setCategory} row />
      <textarea
        value={fields.content}
        maxLength={fieldLimits.inboxContent}
        onChange={(e) => fields.setContent(e.target.value)}
        placeholder={t("contentPlaceholder")}
        rows={4}
        className="w-full rounded-2xl border border-stone-200 p-3 text-sm outline-none dark:border-stone-700 dark:bg-stone-800"
        data-testid="inbox-drawer-content"
      />
      <div className="space-y-2">
        <EditorButtons item={item} fields={fields} handlers={handlers} onSaved={onClose} />
      </div>
    </DialogLayer>
  );
}
