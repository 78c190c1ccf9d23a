import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { useTranslations, useLocale } from "use-intl";
import { ArrowLeft, Check, Pause, Plus } from "lucide-react";
import clsx from "clsx";
import { journeysApi } from "@/api";
import { ApiError } from "@/api/ApiError";
import { JourneyResponsiveModal } from "@/components/ui/JourneyResponsiveModal";
import { buildTaskPageHref } from "@/components/links/taskHref";
import type { Journey, JourneyStage, Task } from "@/model/types";
import {
  inferJourneyTheme,
  fromDateTimeField,
  selectStageAfterLoad,
  toDateTimeField,
  toggledJourneyStatus,
} from "@/components/journeys/journeyRules";
import {
  ProgressBar,
  ThemeChip,
  cardClass,
  inputClass,
  primaryButton,
  secondaryButton,
} from "@/components/journeys/ThemeChip";

type StageForm = { title: string; description: string; outcome: string; targetDate: string };
type TaskForm = {
  title: string;
  description: string;
  taskType: "action" | "checkin";
  minutes: string;
  targetDate: string;
  mustDoToday: boolean;
};
const EMPTY_STAGE: StageForm = { title: "", description: "", outcome: "", targetDate: "" };
const emptyTask = (taskType: "action" | "checkin"): TaskForm => ({
  title: "",
  description: "",
  taskType,
  minutes: "",
  targetDate: "",
  mustDoToday: false,
});

function monthDay(value: string | null | undefined, locale: string): string | null {
  if (!value) return null;
  const d = new Date(value);
  if (Number.isNaN(d.getTime())) return "-";
  return new Intl.DateTimeFormat(locale, { month: "numeric", day: "numeric" }).format(d);
}

const apiMessage = (error: unknown, fallback: string) =>
  error instanceof ApiError && error.message ? error.message : fallback;

export function JourneyDetailView({ journeyId }: { journeyId: string }) {
  const t = useTranslations("JourneyDetail");
  const tDash = useTranslations("JourneyDashboard");
  const locale = useLocale();
  const navigate = useNavigate();
  const [journey, setJourney] = useState<Journey | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [stageDialog, setStageDialog] = useState<null | "create" | "edit">(null);
  const [stageForm, setStageForm] = useState<StageForm>(EMPTY_STAGE);
  const [taskDialog, setTaskDialog] = useState<null | { stage: JourneyStage }>(null);
  const [taskForm, setTaskForm] = useState<TaskForm>(emptyTask("action"));
  const selectedRef = useRef<string | null>(null);
  selectedRef.current = selected;
  const generation = useRef(0);
  const tRef = useRef(t);
  tRef.current = t;

  const load = useCallback(async () => {
    const gen = ++generation.current;
    setLoading(true);
    setError(null);
    try {
      const reply = await journeysApi.get(journeyId);
      if (gen !== generation.current) return;
      setJourney(reply);
      setSelected(selectStageAfterLoad(reply.stages ?? [], selectedRef.current));
    } catch (e) {
      if (gen !== generation.current) return;
      console.error("Failed to load journey detail:", e);
      setError(tRef.current("loadError"));
    } finally {
      if (gen === generation.current) setLoading(false);
    }
  }, [journeyId]);

  useEffect(() => {
    void load();
  }, [load]);

  const change = async (run: () => Promise<void>, logText: string, message: (e: unknown) => string) => {
    setBusy(true);
    setError(null);
    try {
      await run();
      return true;
    } catch (e) {
      console.error(logText, e);
      setError(message(e));
      return false;
    } finally {
      setBusy(false);
    }
  };

  if (loading && !journey) {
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

  const stages = journey.stages ?? [];
  const shown = stages.find((s) => s.id === selected) ?? stages.find((s) => s.status === "active") ?? stages[0] ?? null;
  const tasks: Task[] = shown?.tasks ?? [];
  const actions = tasks.filter((x) => x.task_type === "action");
  const checkins = tasks.filter((x) => x.task_type === "checkin");
  const done = tasks.filter((x) => x.status === "completed").length;
  const summary = journey.target_outcome || journey.description || t("fallback.noSummary");
  const openTask = (id: string) => navigate(buildTaskPageHref(id, { sourcePage: "inbox" }));

  const toggleStatus = () =>
    void change(
      async () => {
        await journeysApi.updateStatus(journey.id, toggledJourneyStatus(journey.status));
        await load();
      },
      "Failed to update journey status:",
      () => t("statusError"),
    );

  const setStageStatus = (status: string) =>
    shown &&
    void change(
      async () => {
        await journeysApi.updateStage(shown.id, { status });
        await load();
      },
      "Failed to update stage status:",
      () => t("stageStatusError"),
    );

  const openStageDialog = (mode: "create" | "edit") => {
    if (mode === "edit" && shown) {
      setSelected(shown.id);
      setStageForm({
        title: shown.title ?? "",
        description: shown.description ?? "",
        outcome: shown.target_outcome ?? "",
        targetDate: toDateTimeField(shown.target_end_at),
      });
    } else setStageForm(EMPTY_STAGE);
    setStageDialog(mode);
  };

  const saveStage = async (e: FormEvent) => {
    e.preventDefault();
    const title = stageForm.title.trim();
    if (!title || busy) return;
    const description = stageForm.description.trim();
    const outcome = stageForm.outcome.trim();
    const date = stageForm.targetDate.trim() ? fromDateTimeField(stageForm.targetDate) : "";
    const ok = await change(
      async () => {
        if (stageDialog === "edit" && shown) {
          await journeysApi.updateStage(shown.id, {
            title,
            description: description || null,
            target_outcome: outcome || null,
            target_end_at: date || null,
          });
        } else {
          await journeysApi.createStage(journey.id, {
            title,
            ...(description ? { description } : {}),
            ...(outcome ? { target_outcome: outcome } : {}),
            ...(date ? { target_end_at: date } : {}),
          });
        }
      },
      "Failed to create stage:",
      (err) => apiMessage(err, t("createStageError")),
    );
    if (ok) {
      setStageDialog(null);
      setStageForm(EMPTY_STAGE);
      await load();
    }
  };

  const saveTask = async (e: FormEvent) => {
    e.preventDefault();
    if (!taskDialog || busy) return;
    const title = taskForm.title.trim();
    if (!title) return;
    const description = taskForm.description.trim();
    const minutes = taskForm.minutes.trim() ? Number(taskForm.minutes) : undefined;
    const date = taskForm.targetDate.trim() ? fromDateTimeField(taskForm.targetDate) : "";
    let created: Task | null = null;
    const ok = await change(
      async () => {
        created = await journeysApi.createStageTask(taskDialog.stage.id, {
          title,
          ...(description ? { description } : {}),
          task_type: taskForm.taskType,
          ...(minutes !== undefined && Number.isFinite(minutes) ? { estimated_minutes: minutes } : {}),
          must_do_today: taskForm.mustDoToday,
          ...(date ? { scheduled_at: date } : {}),
        });
      },
      "Failed to create stage task:",
      (err) => apiMessage(err, t("createTaskError")),
    );
    if (ok) {
      setTaskDialog(null);
      setTaskForm(emptyTask("action"));
      await load();
      if (created) openTask((created as Task).id);
    }
  };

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
            onClick={toggleStatus}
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
        <ProgressBar percent={journey.progress_percent ?? 0} />
      </section>

      <div className="grid gap-5 lg:grid-cols-[minmax(0,18rem)_minmax(0,1fr)]">
        <section className={cardClass}>
          <div className="mb-3 flex items-center justify-between">
            <h2 className="text-sm font-semibold text-stone-900 dark:text-stone-50">{t("sections.stages")}</h2>
            <button
              type="button"
              className="inline-flex items-center gap-1 text-sm font-medium text-amber-700"
              onClick={() => openStageDialog("create")}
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
                  onClick={() => setSelected(s.id)}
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
                <button type="button" className={secondaryButton} onClick={() => openStageDialog("edit")}>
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
                  onClick={() => setStageStatus("active")}
                >
                  {t("actions.setActive")}
                </button>
                <button
                  type="button"
                  className={secondaryButton}
                  disabled={busy}
                  onClick={() => setStageStatus("paused")}
                >
                  {t("actions.pauseStage")}
                </button>
                <button
                  type="button"
                  className={secondaryButton}
                  disabled={busy}
                  onClick={() => setStageStatus("completed")}
                >
                  {t("actions.completeStage")}
                </button>
              </div>
              <TaskGroup
                title={t("sections.actionTasks")}
                addLabel={`+ ${t("actions.addTask")}`}
                empty={t("stage.empty")}
                onAdd={() => {
                  setTaskForm(emptyTask("action"));
                  setTaskDialog({ stage: shown });
                }}
                testId="action-tasks"
              >
                {actions.map((task) => (
                  <button
                    key={task.id}
                    type="button"
                    onClick={() => openTask(task.id)}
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
                onAdd={() => {
                  setTaskForm(emptyTask("checkin"));
                  setTaskDialog({ stage: shown });
                }}
                testId="checkin-tasks"
              >
                {checkins.map((task) => (
                  <button
                    key={task.id}
                    type="button"
                    onClick={() => openTask(task.id)}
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

      <JourneyResponsiveModal
        open={stageDialog !== null}
        onClose={() => setStageDialog(null)}
        dialogLabel={stageDialog === "edit" ? t("actions.editStage") : t("stageModal.title")}
        closeAriaLabel={tDash("createModal.close")}
      >
        <form className="space-y-3 p-5" onSubmit={saveStage}>
          <h2 className="text-lg font-semibold text-stone-900 dark:text-stone-50">
            {stageDialog === "edit" ? t("actions.editStage") : t("stageModal.title")}
          </h2>
          <Field label={t("stageModal.fields.title")}>
            <input
              className={inputClass}
              value={stageForm.title}
              placeholder={t("stageModal.placeholders.title")}
              onChange={(e) => setStageForm({ ...stageForm, title: e.target.value })}
              data-testid="stage-title"
            />
          </Field>
          <Field label={t("stageModal.fields.outcome")}>
            <input
              className={inputClass}
              value={stageForm.outcome}
              placeholder={t("stageModal.placeholders.outcome")}
              onChange={(e) => setStageForm({ ...stageForm, outcome: e.target.value })}
            />
          </Field>
          <Field label={t("stageModal.fields.description")}>
            <textarea
              className={inputClass}
              rows={3}
              value={stageForm.description}
              placeholder={t("stageModal.placeholders.description")}
              onChange={(e) => setStageForm({ ...stageForm, description: e.target.value })}
            />
          </Field>
          <Field label={t("stageModal.fields.targetDate")}>
            <input
              type="datetime-local"
              className={inputClass}
              value={stageForm.targetDate}
              onChange={(e) => setStageForm({ ...stageForm, targetDate: e.target.value })}
            />
          </Field>
          <div className="flex justify-end gap-2 pt-2">
            <button type="button" className={secondaryButton} onClick={() => setStageDialog(null)}>
              {t("stageModal.cancel")}
            </button>
            <button
              type="submit"
              className={primaryButton}
              disabled={busy || !stageForm.title.trim()}
              data-testid="stage-submit"
            >
              {busy
                ? t("stageModal.pending")
                : stageDialog === "edit"
                  ? t("stageModal.saveChanges")
                  : t("stageModal.submit")}
            </button>
          </div>
        </form>
      </JourneyResponsiveModal>

      <JourneyResponsiveModal
        open={taskDialog !== null}
        onClose={() => setTaskDialog(null)}
        dialogLabel={
          taskDialog
            ? t(taskForm.taskType === "checkin" ? "taskModal.titleCheckin" : "taskModal.titleAction", {
                stage: taskDialog.stage.title,
              })
            : ""
        }
        closeAriaLabel={tDash("createModal.close")}
      >
        {taskDialog ? (
          <form className="space-y-3 p-5" onSubmit={saveTask}>
            <h2 className="text-lg font-semibold text-stone-900 dark:text-stone-50">
              {t(taskDialog && taskForm.taskType === "checkin" ? "taskModal.titleCheckin" : "taskModal.titleAction", {
                stage: taskDialog.stage.title,
              })}
            </h2>
            <Field label={t("taskModal.fields.title")}>
              <input
                className={inputClass}
                value={taskForm.title}
                placeholder={t("taskModal.placeholders.title")}
                onChange={(e) => setTaskForm({ ...taskForm, title: e.target.value })}
                data-testid="task-title"
              />
            </Field>
            <Field label={t("taskModal.fields.description")}>
              <textarea
                className={inputClass}
                rows={2}
                value={taskForm.description}
                placeholder={t("taskModal.placeholders.description")}
                onChange={(e) => setTaskForm({ ...taskForm, description: e.target.value })}
              />
            </Field>
            <div className="grid gap-3 sm:grid-cols-2">
              <Field label={t("taskModal.fields.taskType")}>
                <select
                  className={inputClass}
                  value={taskForm.taskType}
                  onChange={(e) => setTaskForm({ ...taskForm, taskType: e.target.value as "action" | "checkin" })}
                >
                  <option value="action">{t("taskType.action")}</option>
                  <option value="checkin">{t("taskType.checkin")}</option>
                </select>
              </Field>
              <Field label={t("taskModal.fields.minutes")}>
                <input
                  type="number"
                  min={0}
                  className={inputClass}
                  value={taskForm.minutes}
                  placeholder={t("taskModal.placeholders.minutes")}
                  onChange={(e) => setTaskForm({ ...taskForm, minutes: e.target.value })}
                />
              </Field>
            </div>
            <Field label={t("taskModal.fields.targetDate")}>
              <input
                type="datetime-local"
                className={inputClass}
                value={taskForm.targetDate}
                onChange={(e) => setTaskForm({ ...taskForm, targetDate: e.target.value })}
              />
            </Field>
            <label className="flex items-center gap-2 text-sm text-stone-700 dark:text-stone-200">
              <input
                type="checkbox"
                checked={taskForm.mustDoToday}
                onChange={(e) => setTaskForm({ ...taskForm, mustDoToday: e.target.checked })}
              />
              {t("taskModal.fields.mustDoToday")}
            </label>
            <div className="flex justify-end gap-2 pt-2">
              <button type="button" className={secondaryButton} onClick={() => setTaskDialog(null)}>
                {t("taskModal.cancel")}
              </button>
              <button
                type="submit"
                className={primaryButton}
                disabled={busy || !taskForm.title.trim()}
                data-testid="task-submit"
              >
                {busy
                  ? t("taskModal.pending")
                  : taskForm.taskType === "checkin"
                    ? t("taskModal.submitCheckin")
                    : t("taskModal.submitAction")}
              </button>
            </div>
          </form>
        ) : null}
      </JourneyResponsiveModal>
    </div>
  );
}

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <label className="block space-y-1">
      <span className="text-xs font-medium text-stone-600 dark:text-stone-300">{label}</span>
      {children}
    </label>
  );
}

function TaskGroup({
  title,
  addLabel,
  empty,
  onAdd,
  children,
  testId,
}: {
  title: string;
  addLabel: string;
  empty: string;
  onAdd: () => void;
  children: React.ReactNode[];
  testId: string;
}) {
  return (
    <div className="space-y-2" data-testid={testId}>
      <div className="flex items-center justify-between">
        <h3 className="text-sm font-semibold text-stone-800 dark:text-stone-100">{title}</h3>
        <button type="button" className="text-sm font-medium text-amber-700" onClick={onAdd}>
          {addLabel}
        </button>
      </div>
      {children.length ? children : <p className="text-xs text-stone-500">{empty}</p>}
    </div>
  );
}
