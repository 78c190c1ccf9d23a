// The dialog that shows the service's proposed times and sends back the accepted ones.
import { useTranslations } from "use-intl";
import { Loader2, X } from "lucide-react";
import { DialogLayer } from "@/components/layer";
import { TimelineSection, type TimelineTaskItem } from "@/components/timeline";
import type { ArrangeMode } from "./arrangeRules";
import { Switch } from "@/components/ui/Switch";

export interface ScheduleArrangeModalProps {
  open: boolean;
  mode: ArrangeMode;
  message: string | null;
  suggestions: string[] | null;
  tasks: TimelineTaskItem[];
  previewing: boolean;
  applying: boolean;
  includeTodayTasks: boolean;
  onIncludeTodayTasksChange: (value: boolean) => void;
  onClose: () => void;
  onConfirm: () => void;
}

export function ScheduleArrangeModal({
  open,
  mode,
  message,
  suggestions,
  tasks,
  previewing,
  applying,
  includeTodayTasks,
  onIncludeTodayTasksChange,
  onClose,
  onConfirm,
}: ScheduleArrangeModalProps) {
  const t = useTranslations("TodayPage.arrangeModal");
  const busy = previewing || applying;
  return (
    <DialogLayer
      layer="arrange"
      open={open}
      onClose={onClose}
      label={t(`title.${mode}`)}
      dismissible={!applying}
      id="scheduleArrangeModal"
      overlayClassName="fixed inset-0 z-50 flex items-end justify-center bg-black/50 sm:items-center sm:p-6"
      overlayTestId="arrange-backdrop"
      className="flex max-h-[min(92vh,100%)] w-full max-w-2xl flex-col overflow-hidden rounded-t-3xl bg-stone-50 shadow-2xl outline-none sm:rounded-3xl dark:bg-stone-950"
    >
      <div className="flex items-start justify-between gap-3 border-b border-stone-200 bg-white px-5 py-4 dark:border-stone-800 dark:bg-stone-900">
        <div className="min-w-0">
          <h2 className="text-lg font-semibold text-stone-900 dark:text-stone-50">{t(`title.${mode}`)}</h2>
          <p className="mt-1 break-words text-sm text-stone-500 dark:text-stone-400" data-testid="arrange-message">
            {message || t(`subtitleFallback.${mode}`)}
          </p>
        </div>
        <button
          type="button"
          aria-label={t("close")}
          disabled={applying}
          onClick={onClose}
          data-layer-action=""
          className="shrink-0 rounded-full p-1.5 text-stone-500 hover:bg-stone-100 disabled:opacity-50 dark:hover:bg-stone-800"
        >
          <X className="h-5 w-5" />
        </button>
      </div>
      <div className="flex-1 space-y-4 overflow-y-auto px-5 py-4">
        {mode === "reschedule" ? (
          <label className="flex cursor-pointer items-center justify-between gap-3 rounded-2xl border border-stone-200 bg-white px-4 py-3 text-sm text-stone-800 dark:border-stone-800 dark:bg-stone-900 dark:text-stone-100">
            <span>{t("includeTodayTasks")}</span>
            <Switch
              checked={includeTodayTasks}
              disabled={busy}
              testId="arrange-include-today"
              onChange={onIncludeTodayTasksChange}
            />
          </label>
        ) : null}
        {busy ? (
          <div
            role="status"
            className="flex items-start gap-3 rounded-2xl border border-amber-200 bg-amber-50 px-4 py-3 dark:border-amber-900/60 dark:bg-amber-950/30"
          >
            <Loader2 className="mt-0.5 h-5 w-5 shrink-0 animate-spin text-amber-600" />
            <div className="min-w-0">
              <p className="text-sm font-semibold text-amber-900 dark:text-amber-100">
                {applying ? t(`busyTitle.applying.${mode}`) : t(`busyTitle.previewing.${mode}`)}
              </p>
              <p className="text-xs text-amber-800/80 dark:text-amber-200/80">
                {applying ? t("busyDescription.applying") : t(`busyDescription.previewing.${mode}`)}
              </p>
            </div>
          </div>
        ) : null}
        {suggestions && suggestions.length ? (
          <div
            className="rounded-2xl border border-stone-200 bg-white px-4 py-3 text-sm dark:border-stone-800 dark:bg-stone-900"
            data-testid="arrange-suggestions"
          >
            <p className="font-semibold text-stone-800 dark:text-stone-100">{t("suggestionsTitle")}</p>
            <ul className="mt-1 space-y-0.5 text-stone-600 dark:text-stone-300">
              {suggestions.map((s, i) => (
                <li key={i}>- {s}</li>
              ))}
            </ul>
          </div>
        ) : null}
        <TimelineSection
          sections={[
            {
              title: t(`sectionTitle.${mode}.${previewing ? "previewing" : "ready"}`),
              date: "preview-section",
              tasks,
              task_count: tasks.length,
              is_collapsed: false,
            },
          ]}
          showOptimizeButton={false}
          interactionOverlay={
            busy ? { title: applying ? t(`busyTitle.applying.${mode}`) : t(`busyTitle.previewing.${mode}`) } : null
          }
          interactionOverlayScope="tasks"
          onTaskClick={() => {}}
        />
        {!previewing && tasks.length === 0 ? (
          <p className="text-center text-sm text-stone-500">{t(`empty.${mode}`)}</p>
        ) : null}
      </div>
      <div className="flex flex-wrap justify-end gap-2 border-t border-stone-200 bg-white px-5 py-3 dark:border-stone-800 dark:bg-stone-900">
        <button
          type="button"
          disabled={applying}
          onClick={onClose}
          data-layer-action=""
          className="rounded-full border border-stone-200 px-4 py-2 text-sm font-medium text-stone-700 hover:bg-stone-50 disabled:opacity-50 dark:border-stone-700 dark:text-stone-200 dark:hover:bg-stone-800"
        >
          {t("cancel")}
        </button>
        {!busy && tasks.length > 0 ? (
          <button
            type="button"
            onClick={onConfirm}
            data-testid="arrange-confirm"
            data-layer-action=""
            className="rounded-full bg-stone-900 px-4 py-2 text-sm font-semibold text-white hover:bg-stone-800 dark:bg-amber-500 dark:text-stone-950 dark:hover:bg-amber-400"
          >
            {t(`confirm.${mode}`)}
          </button>
        ) : null}
      </div>
    </DialogLayer>
  );
}
