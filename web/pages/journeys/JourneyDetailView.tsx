// The journey page's view: the journey, its stages, the tasks of the stage shown, and the two dialogs.
import { useLocale, useTranslations } from "use-intl";
import { useNavigate } from "react-router";
import { ArrowLeft, Check, Pause, Plus } from "lucide-react";
import clsx from "clsx";
import type { JourneyStage, Task } from "@/model/types";
import { inferJourneyTheme } from "@/components/journeys/journeyRules";
import { JOURNEY_TRACK, ThemeChip, cardClass, secondaryButton } from "@/components/journeys/ThemeChip";
import { ProgressBar } from "@/components/ui/ProgressBar";
import { StageDialog } from "./StageDialog";
import { TaskDialog } from "./TaskDialog";
import { TaskGroup } from "./parts";
import { useJourneyDetail } from "./useJourneyDetail";
import { formatLocalizedDateTime } from "@/locale/format";
import { layerTrigger } from "@/components/layer";

function monthDay(value: string | null | undefined, locale: string): string | null {
  if (!value) return null;
  return formatLocalizedDateTime(value, locale, { month: "numeric", day: "numeric" }) ?? "-";
}

export function JourneyDetailView({ journeyId }: { journeyId: string }) {
  const t = useTranslations("JourneyDetail");
  const locale = useLocale();
  const navigate = useNavigate();
  const page = useJourneyDetail(journeyId);
  const { journey, shown, stages, busy, error } = page;

  if (page.loading && !journey) {
    return (
      <div className="space-y-4" data-testid="journey-loading">
        {[0, 1, 2].map((i) => (
          <div key={i} className="h-32 animate-pulse rounded-3xl bg-stone-200/70 dark:bg-stone-800" />
        ))}
      </div>
    );
  }
  if (!journey) {
    return (
      <div className={cardClass}>
        <p className="text-sm text-stone-600 dark:text-stone-300" data-testid="journey-error">
          {error ?? t("notFound")}
        </p>
      </div>
    );
  }

  const tasks: Task[] = shown?.tasks ?? [];
  const actions = tasks.filter((x) => x.task_type === "action");
  const checkins = tasks.filter((x) => x.task_type === "checkin");
  const done = tasks.filter((x) => x.status === "completed").length;
  const summary = journey.target_outcome || journey.description || t("fallback.noSummary");

  const marker = (s: JourneyStage) =>
    s.status === "completed" ? (
      <Check className="h-4 w-4" />
    ) : s.status === "active" ? (
      <span className="h-2.5 w-2.5 rounded-full bg-current" />
    ) : s.status === "paused" ? (
      <Pause className="h-4 w-4" />
    ) : (
      <span className="text-xs font-semibold">{s.order_index + 1}</span>
    );

  return (
    <div className="space-y-5" data-testid="journey-detail">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <button
          type="button"
          className="inline-flex items-center gap-2 text-sm font-medium text-stone-600 hover:text-stone-900 dark:text-stone-300"
          onClick={() => navigate("/inbox?tab=journeys")}
        >
          <ArrowLeft className="h-4 w-4" />
          {t("back")}
        </button>
        <div className="flex items-center gap-2">
          <span
            className="rounded-full bg-stone-100 px-3 py-1 text-xs font-medium text-stone-700 dark:bg-stone-800 dark:text-stone-200"
            data-testid="journey-status"
          >
            {t(`status.${journey.status}`)}
          </span>
          <button
            type="button"
            className={secondaryButton}
            disabled={busy}
            onClick={page.toggleStatus}
            data-testid="journey-toggle"
          >
            {journey.status === "paused" ? t("actions.resume") : t("actions.pause")}
          </button>
        </div>
      </div>

      <section className={clsx(cardClass, "space-y-3")}>
        <ThemeChip theme={inferJourneyTheme(journey)} />
        <h1
          className="text-2xl font-semibold tracking-tight text-stone-900 dark:text-stone-50"
          data-testid="page-title"
        >
          {journey.title}
        </h1>
        <p className="text-sm text-stone-600 dark:text-stone-300">{summary}</p>
        <div className="flex items-center justify-between text-xs text-stone-500">
          <span>{t("hero.progressLabel")}</span>
          <span className="font-semibold text-stone-800 dark:text-stone-100">{journey.progress_percent ?? 0}%</span>
        </div>
        <ProgressBar value={journey.progress_percent ?? 0} track={JOURNEY_TRACK} />
      </section>

      <div className="grid gap-5 lg:grid-cols-[minmax(0,18rem)_minmax(0,1fr)]">
        <section className={cardClass}>
          <div className="mb-3 flex items-center justify-between">
            <h2 className="text-sm font-semibold text-stone-900 dark:text-stone-50">{t("sections.stages")}</h2>
            <button
              type="button"
              className="inline-flex items-center gap-1 text-sm font-medium text-amber-700"
              onClick={() => page.openStageDialog("create")}
              {...layerTrigger("journey-stage")}
              data-testid="add-stage"
            >
              <Plus className="h-4 w-4" />
              {t("actions.addStage")}
            </button>
          </div>
          <ol className="space-y-2">
            {stages.map((s) => (
              <li key={s.id}>
                <button
                  type="button"
                  onClick={() => page.select(s.id)}
                  className={clsx(
                    "flex w-full items-start gap-3 rounded-2xl border px-3 py-2 text-left",
                    shown?.id === s.id
                      ? "border-amber-300 bg-amber-50 dark:border-amber-700 dark:bg-amber-900/20"
                      : "border-transparent hover:bg-stone-50 dark:hover:bg-stone-800",
                  )}
                  data-testid="stage-item"
                >
                  <span className="mt-0.5 flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-amber-100 text-amber-700 dark:bg-amber-900/40 dark:text-amber-200">
                    {marker(s)}
                  </span>
                  <span className="min-w-0">
                    <span className="block text-xs text-stone-500">
                      {t("stage.order", { order: s.order_index + 1 })}
                    </span>
                    <span
                      className={clsx(
                        "block break-words text-sm font-medium text-stone-900 dark:text-stone-100",
                        s.status === "completed" && "line-through opacity-60",
                      )}
                    >
                      {s.title}
                    </span>
                    {s.target_outcome ? (
                      <span className="block break-words text-xs text-stone-500">{s.target_outcome}</span>
                    ) : null}
                  </span>
                </button>
              </li>
            ))}
          </ol>
        </section>

        <section className={clsx(cardClass, "space-y-4")} data-testid="stage-panel">
          {shown ? (
            <>
              <div className="flex flex-wrap items-start justify-between gap-2">
                <div className="min-w-0">
                  <h2 className="break-words text-lg font-semibold text-stone-900 dark:text-stone-50">{shown.title}</h2>
                  <p className="text-xs text-stone-500">
                    {shown.target_end_at
                      ? t("meta.targetDate", { date: monthDay(shown.target_end_at, locale) ?? "-" })
                      : t("fallback.noTarget")}{" "}
                    | {t("stage.taskProgress", { completed: done, total: tasks.length })}
                  </p>
                </div>
                <button type="button" className={secondaryButton} onClick={() => page.openStageDialog("edit")}>
                  {t("actions.editStage")}
                </button>
              </div>
              <p className="rounded-2xl bg-stone-50 px-3 py-2 text-sm text-stone-600 dark:bg-stone-800/60 dark:text-stone-300">
                {shown.target_outcome || shown.description || t("fallback.noStageSummary")}
              </p>
              <div className="flex flex-wrap gap-2">
                <button
                  type="button"
                  className={secondaryButton}
                  disabled={busy}
                  onClick={() => page.setStageStatus("active")}
                >
                  {t("actions.setActive")}
                </button>
                <button
                  type="button"
                  className={secondaryButton}
                  disabled={busy}
                  onClick={() => page.setStageStatus("paused")}
                >
                  {t("actions.pauseStage")}
                </button>
                <button
                  type="button"
                  className={secondaryButton}
                  disabled={busy}
                  onClick={() => page.setStageStatus("completed")}
                >
                  {t("actions.completeStage")}
                </button>
              </div>
              <TaskGroup
                title={t("sections.actionTasks")}
                addLabel={`+ ${t("actions.addTask")}`}
                empty={t("stage.empty")}
                onAdd={() => page.openTaskDialog(shown, "action")}
                testId="action-tasks"
              >
                {actions.map((task) => (
                  <button
                    key={task.id}
                    type="button"
                    onClick={() => page.openTask(task.id)}
                    className="flex w-full items-start gap-3 rounded-2xl border border-stone-100 px-3 py-2 text-left hover:bg-stone-50 dark:border-stone-800 dark:hover:bg-stone-800"
                  >
                    <span
                      className={clsx(
                        "mt-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded-full border",
                        task.status === "completed"
                          ? "border-emerald-500 bg-emerald-500 text-white"
                          : "border-stone-300",
                      )}
                    >
                      {task.status === "completed" ? <Check className="h-3 w-3" /> : null}
                    </span>
                    <span className="min-w-0 flex-1">
                      <span className="flex flex-wrap items-center gap-2 text-sm font-medium text-stone-900 dark:text-stone-100">
                        <span className="break-words">{task.title}</span>
                        {task.must_do_today ? (
                          <span className="rounded-full bg-rose-100 px-2 py-0.5 text-[11px] text-rose-700">
                            {t("badges.mustDoToday")}
                          </span>
                        ) : null}
                      </span>
                      <span className="block break-words text-xs text-stone-500">
                        {(task.description as string) ||
                          (task.latest_record_summary as string) ||
                          t("fallback.noTaskSummary")}
                      </span>
                    </span>
                  </button>
                ))}
              </TaskGroup>
              <TaskGroup
                title={t("sections.checkinTasks")}
                addLabel={`+ ${t("actions.addCheckin")}`}
                empty={t("stage.empty")}
                onAdd={() => page.openTaskDialog(shown, "checkin")}
                testId="checkin-tasks"
              >
                {checkins.map((task) => (
                  <button
                    key={task.id}
                    type="button"
                    onClick={() => page.openTask(task.id)}
                    className="flex w-full flex-wrap items-center justify-between gap-2 rounded-2xl border border-stone-100 px-3 py-2 text-left hover:bg-stone-50 dark:border-stone-800 dark:hover:bg-stone-800"
                    data-testid="checkin-item"
                  >
                    <span className="min-w-0">
                      <span className="block break-words text-sm font-medium text-stone-900 dark:text-stone-100">
                        {task.title}
                      </span>
                      <span className="block text-xs text-stone-500">
                        {monthDay(task.scheduled_at as string | null, locale) ?? t("taskType.checkin")}
                      </span>
                      <span className="block text-xs text-stone-500">
                        {t("recentRecords.title")}{" "}
                        <span data-testid="checkin-latest">
                          {(task.latest_record_summary as string) || t("recentRecords.empty")}
                        </span>
                      </span>
                    </span>
                    <span className="text-xs font-medium text-amber-700">{t("actions.openTask")}</span>
                  </button>
                ))}
              </TaskGroup>
            </>
          ) : (
            <p className="text-sm text-stone-500">{t("fallback.noStageSummary")}</p>
          )}
        </section>
      </div>
      {error ? (
        <p
          className="rounded-2xl bg-rose-50 px-4 py-3 text-sm text-rose-700 dark:bg-rose-900/30 dark:text-rose-200"
          role="alert"
          data-testid="journey-error"
        >
          {error}
        </p>
      ) : null}

      <StageDialog
        mode={page.stageDialog}
        form={page.stageForm}
        onChange={page.setStageForm}
        busy={busy}
        onClose={page.closeStageDialog}
        onSave={() => void page.saveStage()}
      />
      <TaskDialog
        stage={page.taskDialog?.stage ?? null}
        form={page.taskForm}
        onChange={page.setTaskForm}
        busy={busy}
        onClose={page.closeTaskDialog}
        onSave={() => void page.saveTask()}
      />
    </div>
  );
}
