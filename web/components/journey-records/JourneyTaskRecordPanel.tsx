// The record history of a journey or check-in task, and the dialog that adds a record.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useJournaledField } from "@/lib/saving/useJournaledField";
import { journalDrop } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import clsx from "clsx";
import { useLocale, useTranslations } from "use-intl";
import { taskApi, type TaskRecord } from "@/api/operations/tasks";
import { JourneyResponsiveModal } from "@/components/ui/JourneyResponsiveModal";
import { formatLocalizedDateTime } from "@/locale/format";
import { Button } from "@/components/ui/Button";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import { layerTrigger } from "@/components/layer";

export interface RecordPanelTask {
  id: string;
  task_type?: string | null;
  journey_id?: string | null;
  journey_title?: string | null;
  stage_title?: string | null;
}

const RESULTS = ["completed", "partial", "skipped"] as const;

/** The number field's value: a number when its trimmed text is not empty, else null. */
type RecordForm = { result: (typeof RESULTS)[number]; numeric: string; note: string };
const EMPTY_RECORD: RecordForm = { result: "completed", numeric: "", note: "" };

export function numericValueOf(text: string): number | null {
  const trimmed = text.trim();
  if (!trimmed) return null;
  const n = Number(trimmed);
  return Number.isFinite(n) ? n : null;
}

export function JourneyTaskRecordPanel({
  task,
  onRecorded,
}: {
  task: RecordPanelTask;
  onRecorded?: () => Promise<void> | void;
}) {
  const t = useTranslations("JourneyTaskRecord");
  const locale = useLocale();
  const shown = Boolean(task.journey_id) || task.task_type === "checkin";
  const [records, setRecords] = useState<TaskRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [result, setResult] = useState<(typeof RESULTS)[number]>("completed");
  const [numeric, setNumeric] = useState("");
  const [note, setNote] = useState("");
  const [sending, setSending] = useState(false);
  const checkin = task.task_type === "checkin";
  const headline = t("headline", { taskType: t(checkin ? "taskType.checkin" : "taskType.action") });

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const list = await taskApi.listRecords(task.id, 8);
      setRecords(Array.isArray(list) ? list : []);
    } catch (err) {
      console.error("Failed to load task records:", err);
      setError(t("loadError"));
    } finally {
      setLoading(false);
    }
  }, [task.id, t]);

  useEffect(() => {
    if (shown) void load();
  }, [shown, load]);

  // What is typed into the record's dialog is in the journal until the record is made; found as the
  // panel shows, the dialog opens again with it.
  const recordKey = journalKeys.taskRecord(task.id);
  const typed = useMemo(() => (open ? { result, numeric, note } : null), [open, result, numeric, note]);
  useJournaledField<RecordForm>(shown ? recordKey : null, typed, EMPTY_RECORD, (entry) => {
    const found = entry.value;
    if (!found || typeof found.note !== "string" || !RESULTS.includes(found.result)) return;
    setResult(found.result);
    setNumeric(String(found.numeric ?? ""));
    setNote(found.note);
    setOpen(true);
  });
  const close = () => {
    setOpen(false);
    void journalDrop(recordKey);
  };

  // One record per press of Save.
  const { run: saveOnce } = useOneAtATime();
  if (!shown) return null;

  const saveNow = async () => {
    setSending(true);
    setError(null);
    try {
      await taskApi.createRecord(task.id, {
        result_status: result,
        numeric_value: numericValueOf(numeric),
        text_value: note.trim() || null,
      });
      setNumeric("");
      setNote("");
      close();
      await load();
      await onRecorded?.();
    } catch (err) {
      console.error("Failed to create task record:", err);
      setError(t("submitError"));
    } finally {
      setSending(false);
    }
  };
  const save = () => saveOnce(() => saveNow());

  return (
    <section
      className="space-y-3 rounded-3xl border border-stone-100 bg-white p-4 dark:border-stone-800 dark:bg-stone-900"
      data-testid="task-records"
    >
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-sm font-semibold">{t("title")}</h2>
        {task.journey_title ? (
          <span className="rounded-full bg-stone-100 px-2 py-0.5 text-xs dark:bg-stone-800">{task.journey_title}</span>
        ) : null}
        {task.stage_title ? (
          <span className="rounded-full bg-stone-100 px-2 py-0.5 text-xs dark:bg-stone-800">{task.stage_title}</span>
        ) : null}
      </div>
      <div className="flex items-center justify-between gap-3">
        <p className="text-sm text-stone-600 dark:text-stone-300">{headline}</p>
        <Button
          type="button"
          onClick={() => setOpen(true)}
          {...layerTrigger("journey-record")}
          shape="pill"
          className="px-3 py-1.5 text-sm"
        >
          {t("submit")}
        </Button>
      </div>
      <h3 className="text-xs font-semibold uppercase tracking-wide text-stone-500">{t("historyTitle")}</h3>
      {loading ? (
        <ul className="space-y-2">
          {[0, 1, 2].map((i) => (
            <li key={i} className="h-10 animate-pulse rounded-xl bg-stone-100 dark:bg-stone-800" />
          ))}
        </ul>
      ) : records.length === 0 ? (
        <p className="text-sm text-stone-500">{t("empty")}</p>
      ) : (
        <ul className="space-y-2">
          {records.map((r) => (
            <li key={r.id} className="rounded-xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
              <div className="flex justify-between gap-2">
                <span className="font-medium">{r.result_status ? t(`result.${r.result_status}`) : ""}</span>
                <span className="text-xs text-stone-400">
                  {formatLocalizedDateTime(r.created_at, locale, {
                    month: "numeric",
                    day: "numeric",
                    hour: "2-digit",
                    minute: "2-digit",
                  })}
                </span>
              </div>
              {r.text_value ? <p className="text-stone-600 dark:text-stone-300">{r.text_value}</p> : null}
              {r.numeric_value !== null && r.numeric_value !== undefined ? (
                <p className="text-xs text-stone-500">{t("numericValue", { value: r.numeric_value })}</p>
              ) : null}
            </li>
          ))}
        </ul>
      )}
      <JourneyResponsiveModal layer="journey-record" open={open} onClose={close} dialogLabel={headline}>
        <div className="space-y-3 p-1">
          <h3 className="text-lg font-semibold">{headline}</h3>
          <div className="flex gap-2">
            {RESULTS.map((r) => (
              <button
                key={r}
                type="button"
                onClick={() => setResult(r)}
                className={clsx(
                  "flex-1 rounded-full border px-3 py-1.5 text-sm",
                  result === r ? "border-amber-400 bg-amber-50 text-amber-800" : "border-stone-200",
                )}
              >
                {t(`result.${r}`)}
              </button>
            ))}
          </div>
          <label className="block text-sm">
            {t("fields.numeric")}
            <input
              inputMode="decimal"
              value={numeric}
              onChange={(e) => setNumeric(e.target.value)}
              placeholder={t("fields.numericPlaceholder")}
              className="mt-1 w-full rounded-xl border border-stone-200 px-3 py-2 dark:border-stone-700 dark:bg-stone-800"
            />
          </label>
          <label className="block text-sm">
            {t("fields.note")}
            <textarea
              value={note}
              onChange={(e) => setNote(e.target.value)}
              placeholder={t(checkin ? "fields.notePlaceholderCheckin" : "fields.notePlaceholderDefault")}
              className="mt-1 w-full rounded-xl border border-stone-200 px-3 py-2 dark:border-stone-700 dark:bg-stone-800"
            />
          </label>
          {error ? <p className="text-sm text-rose-600">{error}</p> : null}
          <Button
            type="button"
            disabled={sending}
            onClick={() => void save()}
            shape="pill"
            className="w-full px-4 py-2"
          >
            {sending ? t("submitPending") : t("submit")}
          </Button>
        </div>
      </JourneyResponsiveModal>
    </section>
  );
}
