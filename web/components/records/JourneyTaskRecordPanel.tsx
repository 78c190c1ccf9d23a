import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { useLocale, useTranslations } from "use-intl";
import clsx from "clsx";
import { taskApi } from "@/api";
import { JourneyResponsiveModal } from "@/app/ui/JourneyResponsiveModal";
import { cardClass, inputClass, primaryButton } from "@/components/journeys/ThemeChip";

export interface RecordPanelTask {
  id: string;
  task_type?: string | null;
  journey_id?: string | null;
  journey_title?: string | null;
  stage_title?: string | null;
}

interface TaskRecordRow {
  id: string;
  result_status: "completed" | "partial" | "skipped" | string;
  numeric_value: number | null;
  text_value: string | null;
  created_at: string;
}

const RESULTS = ["completed", "partial", "skipped"] as const;

function recordTime(value: string, locale: string): string {
  const d = new Date(value);
  if (Number.isNaN(d.getTime())) return value;
  return new Intl.DateTimeFormat(locale, { month: "numeric", day: "numeric", hour: "2-digit", minute: "2-digit" }).format(d);
}

/** Record history of a journey task or check-in, with the dialog that adds a record. */
export function JourneyTaskRecordPanel({ task, onRecorded }: { task: RecordPanelTask; onRecorded?: () => Promise<void> | void }) {
  const shown = Boolean(task.journey_id) || task.task_type === "checkin";
  if (!shown) return null;
  return <RecordPanel task={task} onRecorded={onRecorded} />;
}

function RecordPanel({ task, onRecorded }: { task: RecordPanelTask; onRecorded?: () => Promise<void> | void }) {
  const t = useTranslations("JourneyTaskRecord");
  const locale = useLocale();
  const [records, setRecords] = useState<TaskRecordRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [open, setOpen] = useState(false);
  const [sending, setSending] = useState(false);
  const [result, setResult] = useState<(typeof RESULTS)[number]>("completed");
  const [numeric, setNumeric] = useState("");
  const [note, setNote] = useState("");
  const tRef = useRef(t);
  tRef.current = t;
  const headline = t("headline", { taskType: t(task.task_type === "checkin" ? "taskType.checkin" : "taskType.action") });

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setRecords((await taskApi.listRecords(task.id, 8)) as unknown as TaskRecordRow[]);
      setLoadFailed(false);
    } catch (e) {
      console.error("Failed to load task records:", e);
      setError(tRef.current("loadError"));
      setLoadFailed(true);
    } finally {
      setLoading(false);
    }
  }, [task.id]);

  useEffect(() => {
    void load();
  }, [load]);

  const save = async (e: FormEvent) => {
    e.preventDefault();
    if (sending) return;
    setSending(true);
    setError(null);
    try {
      await taskApi.createRecord(task.id, {
        result_status: result,
        numeric_value: numeric.trim() ? Number(numeric.trim()) : null,
        text_value: note.trim() || null,
      });
      setNumeric("");
      setNote("");
      setOpen(false);
      await load();
      await onRecorded?.();
    } catch (err) {
      console.error("Failed to create task record:", err);
      setError(t("submitError"));
    } finally {
      setSending(false);
    }
  };

  return (
    <section className={clsx(cardClass, "space-y-3")} data-testid="record-panel">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0 space-y-1">
          <p className="text-xs font-medium uppercase tracking-wide text-amber-700">{t("title")}</p>
          <div className="flex flex-wrap gap-1.5">
            {task.journey_title ? <span className="rounded-full bg-amber-100 px-2 py-0.5 text-xs text-amber-800">{task.journey_title}</span> : null}
            {task.stage_title ? <span className="rounded-full bg-stone-100 px-2 py-0.5 text-xs text-stone-700">{task.stage_title}</span> : null}
          </div>
          <h2 className="text-base font-semibold text-stone-900 dark:text-stone-50">{headline}</h2>
        </div>
        <button type="button" className={primaryButton} onClick={() => setOpen(true)} data-testid="record-open">
          {t("submit")}
        </button>
      </div>
      <div>
        <h3 className="mb-2 text-sm font-semibold text-stone-800 dark:text-stone-100">{t("historyTitle")}</h3>
        {loading ? (
          <div className="space-y-2">
            {[0, 1, 2].map((i) => (
              <div key={i} className="h-10 animate-pulse rounded-xl bg-stone-200/70 dark:bg-stone-800" />
            ))}
          </div>
        ) : loadFailed ? (
          <p className="text-sm text-rose-700" role="alert">
            {t("loadError")}
          </p>
        ) : !records.length ? (
          <p className="text-sm text-stone-500">{t("empty")}</p>
        ) : (
          <ul className="space-y-2" data-testid="record-history">
            {records.map((r) => (
              <li key={r.id} className="rounded-xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
                <div className="flex justify-between gap-2">
                  <span className="font-medium">{t(`result.${r.result_status}`)}</span>
                  <span className="text-xs text-stone-500">{recordTime(r.created_at, locale)}</span>
                </div>
                {r.text_value ? <p className="text-stone-600 dark:text-stone-300">{r.text_value}</p> : null}
                {r.numeric_value !== null && r.numeric_value !== undefined ? <p className="text-xs text-stone-500">{t("numericValue", { value: r.numeric_value })}</p> : null}
              </li>
            ))}
          </ul>
        )}
      </div>
      <JourneyResponsiveModal open={open} onClose={() => setOpen(false)} dialogLabel={headline}>
        <form className="space-y-3 p-5" onSubmit={save}>
          <h2 className="text-lg font-semibold">{headline}</h2>
          <div className="flex flex-wrap gap-2">
            {RESULTS.map((r) => (
              <button key={r} type="button" onClick={() => setResult(r)} className={clsx("rounded-full px-3 py-1.5 text-sm", result === r ? "bg-amber-500 text-white" : "bg-stone-100 text-stone-700 dark:bg-stone-800 dark:text-stone-200")}>
                {t(`result.${r}`)}
              </button>
            ))}
          </div>
          <label className="block space-y-1">
            <span className="text-xs font-medium text-stone-600">{t("fields.numeric")}</span>
            <input className={inputClass} inputMode="decimal" type="number" step="any" value={numeric} placeholder={t("fields.numericPlaceholder")} onChange={(e) => setNumeric(e.target.value)} />
          </label>
          <label className="block space-y-1">
            <span className="text-xs font-medium text-stone-600">{t("fields.note")}</span>
            <textarea className={inputClass} rows={3} value={note} placeholder={t(task.task_type === "checkin" ? "fields.notePlaceholderCheckin" : "fields.notePlaceholderDefault")} onChange={(e) => setNote(e.target.value)} data-testid="record-note" />
          </label>
          {error ? <p className="text-sm text-rose-700" role="alert">{error}</p> : null}
          <div className="flex justify-end">
            <button type="submit" className={primaryButton} disabled={sending} data-testid="record-submit">
              {sending ? t("submitPending") : t("submit")}
            </button>
          </div>
        </form>
      </JourneyResponsiveModal>
    </section>
  );
}
