// The body of a loaded task: title, chips, depth, steps, add-step, and the two action buttons.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import clsx from "clsx";
import { TabPanel } from "@/components/ui/Tabs";
import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  TouchSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { Loader2, Plus, Repeat, Sparkles, Star, Timer } from "lucide-react";
import { useLocale, useTranslations } from "use-intl";
import { Select } from "@/components/layer";
import { formatLocalizedDateTime } from "@/locale/format";
import { buildRecurrenceCron, isShownAtDensity, readRecurrence, type Recurrence } from "@/model/tasks";
import type { AiQuickAction, TaskStep } from "@/model/types";
import { DecomposeLoadingBanner } from "./DecomposeLoadingBanner";
import { SchedulePicker } from "./SchedulePicker";
import { TaskStepCard } from "./TaskStepCard";
import { chipClass } from "./chips";
import { moveId } from "./stepOrder";
import type { TaskPageModel } from "./useTaskPage";
import { Button } from "@/components/ui/Button";
import { useSaveOnQuit } from "@/lib/saving/useSaveOnQuit";
import { useJournaledField } from "@/lib/saving/useJournaledField";
import { journalDrop, journalWrite } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { fieldLimits } from "@/lib/saving/fieldLimits";
import { JournalConflict } from "@/components/journal/JournalConflict";

const DENSITY_LABELS = ["minimal", "balanced", "detailed"] as const;

export interface TaskDecomposeViewProps {
  model: TaskPageModel;
  autoFocusTitle: boolean;
  fromToday: boolean;
  tabs: ReactNode;
  history: ReactNode | null;
  /** The panel the tabs show, when there are tabs: its id and the chosen tab's. */
  tabPanel?: { id: string; labelledBy: string } | null;
  backControl: ReactNode;
  onSchedule: () => void;
  onStart: () => void;
  onQuickAction: (step: TaskStep, action: AiQuickAction) => void;
}

export function TaskDecomposeView({
  model,
  autoFocusTitle,
  fromToday,
  tabs,
  history,
  tabPanel = null,
  backControl,
  onSchedule,
  onStart,
  onQuickAction,
}: TaskDecomposeViewProps) {
  const t = useTranslations("TaskDecompose");
  const locale = useLocale();
  const task = model.task!;
  const [density, setDensityShown] = useState(task.density ?? 1);
  useEffect(() => setDensityShown(task.density ?? 1), [task.density]);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [adding, setAdding] = useState<string | null>(null);
  const [title, setTitle] = useState<string | null>(null);
  const titleRef = useRef<HTMLTextAreaElement>(null);
  const shownTitle = title ?? task.title;

  // The title box grows with its text, so a long title wraps instead of being cut off on a phone.
  useLayoutEffect(() => {
    const box = titleRef.current;
    if (!box) return;
    const fit = () => {
      box.style.height = "auto";
      if (box.scrollHeight > 0) box.style.height = `${box.scrollHeight}px`;
    };
    fit();
    window.addEventListener("resize", fit);
    return () => window.removeEventListener("resize", fit);
  }, [shownTitle]);

  useEffect(() => {
    if (!autoFocusTitle) return;
    const frame = requestAnimationFrame(() => {
      titleRef.current?.focus();
      titleRef.current?.select();
    });
    return () => cancelAnimationFrame(frame);
  }, [autoFocusTitle, task.id]);

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 8 } }),
    useSensor(TouchSensor, { activationConstraint: { delay: 200, tolerance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const visible = (task.steps ?? []).filter((s) => isShownAtDensity(s, density));
  const visibleIds = visible.map((s) => s.id);
  const onDragEnd = (event: DragEndEvent) => {
    if (!event.over || event.active.id === event.over.id) return;
    void model.reorder(moveId(visibleIds, String(event.active.id), String(event.over.id)));
  };

  const recurrence = readRecurrence(task);
  const chooseRecurrence = (value: Recurrence) => {
    if (value === "none") void model.saveFields({ is_recurring: false, recurrence_cron: null });
    else void model.saveFields({ is_recurring: true, recurrence_cron: buildRecurrenceCron(value, task.scheduled_at) });
  };
  const closed = task.status === "completed" || task.status === "archived";
  const nextRun =
    task.is_recurring && task.next_run_at
      ? (formatLocalizedDateTime(task.next_run_at, locale, {
          month: "2-digit",
          day: "2-digit",
          hour: "2-digit",
          minute: "2-digit",
        }) ?? "-")
      : null;

  // What is typed into the title is in the journal until the service has it; an entry found as the
  // page opens is sent again, or offered beside the service's newer title.
  const titleKey = journalKeys.taskTitle(task.id);
  const servedTitle = model.served?.id === task.id ? model.served.title : undefined;
  const [titleConflict, setTitleConflict] = useState(false);
  useJournaledField<string>(titleKey, title, servedTitle, (entry, replay) => {
    if (typeof entry.value !== "string") return;
    if (replay === "resend") void model.saveFields({ title: entry.value });
    else {
      setTitle(entry.value);
      setTitleConflict(true);
    }
  });
  const commitTitle = (typed = title) => {
    if (typed === null) return;
    const text = typed.trim();
    setTitle(null);
    setTitleConflict(false);
    if (!text || text === servedTitle) {
      void journalDrop(titleKey);
      return;
    }
    journalWrite(titleKey, text, servedTitle);
    if (text !== task.title) return model.saveFields({ title: text });
  };
  const takeLatestTitle = () => {
    setTitle(null);
    setTitleConflict(false);
    void journalDrop(titleKey);
  };
  // The program ends while the title is still in its field: it is saved as leaving the field does
  // (a failure is kept with the task's other unsaved fields, which the task page tries once more).
  useSaveOnQuit(`task ${task.id} title field`, async () => void (await commitTitle()));
  const tJournal = useTranslations("Journal");
  const refusal = model.refusedAt === null ? null : tJournal("tooLong", { limit: model.refusedAt });
  const submitStep = () => {
    const text = (adding ?? "").trim();
    if (!text) return;
    setAdding(null);
    void model.addStep(text);
  };

  return (
    <div className="min-w-0 flex-1 space-y-5">
      {model.redecomposing ? <DecomposeLoadingBanner /> : null}
      <div className="md:hidden">{backControl}</div>
      <header className="space-y-3">
        <span className="inline-flex rounded-full bg-amber-100 px-2.5 py-0.5 text-xs font-semibold text-amber-800 dark:bg-amber-900/40 dark:text-amber-200">
          {t("badge")}
        </span>
        <textarea
          ref={titleRef}
          rows={1}
          value={shownTitle}
          placeholder={t("titlePlaceholder")}
          // A title is one line: line breaks typed or pasted become spaces.
          maxLength={fieldLimits.title}
          onChange={(e) => setTitle(e.target.value.replace(/[\r\n]+/g, " "))}
          onBlur={() => {
            if (!titleConflict) void commitTitle();
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              e.currentTarget.blur();
            }
          }}
          className="block w-full resize-none overflow-hidden bg-transparent text-2xl font-semibold tracking-tight outline-none focus:rounded-lg focus:ring-2 focus:ring-amber-200 sm:text-3xl"
          data-testid="task-title"
        />
        {model.unsaved || model.unsavedSteps ? (
          <div
            role="alert"
            data-testid="task-save-error"
            className="flex flex-wrap items-center gap-3 rounded-xl bg-red-50 px-3 py-2 text-sm text-red-700 dark:bg-red-950 dark:text-red-200"
          >
            <span>{refusal ?? t("saveFailed.message")}</span>
            {refusal ? null : (
              <button
                type="button"
                data-testid="task-save-retry"
                disabled={model.working}
                onClick={() => void model.retryUnsaved()}
                className="rounded-full border border-red-300 px-3 py-0.5 font-medium hover:bg-red-100 disabled:opacity-50 dark:border-red-800 dark:hover:bg-red-900"
              >
                {t("saveFailed.retry")}
              </button>
            )}
          </div>
        ) : null}
        {titleConflict ? (
          <JournalConflict
            testId="task-title-conflict"
            onKeepMine={() => void commitTitle()}
            onUseLatest={takeLatestTitle}
          />
        ) : null}
        <p className="text-sm text-stone-500 dark:text-stone-400" data-testid="task-description">
          {model.aiMessage || task.description || t("descriptionFallback")}
        </p>
        <div className="flex flex-wrap items-center gap-2">
          {task.journey_title ? <span className={chipClass}>{task.journey_title}</span> : null}
          {task.stage_title ? <span className={chipClass}>{task.stage_title}</span> : null}
          {task.task_type ? (
            <span className={chipClass}>{t(`taskType.${task.task_type === "checkin" ? "checkin" : "action"}`)}</span>
          ) : null}
          <SchedulePicker
            scheduledAt={task.scheduled_at}
            onSave={(iso) => void model.saveFields({ scheduled_at: iso })}
          />
          <Select
            layer="recurrence-select"
            label={t("recurrence.label")}
            value={recurrence}
            onValueChange={chooseRecurrence}
            options={(["none", "daily", "weekly", "weekdays"] as const).map((value) => ({
              value,
              label: t(`recurrence.${value}`),
            }))}
            icon={<Repeat className="h-3.5 w-3.5" aria-hidden />}
            className={clsx(chipClass, "!h-auto !w-auto !justify-start !rounded-full !px-3 !py-1.5 !text-xs")}
            testId="task-recurrence"
          />
          <button
            type="button"
            aria-pressed={task.must_do_today === true}
            onClick={() => void model.saveFieldsOnPress({ must_do_today: !task.must_do_today })}
            className={clsx(
              chipClass,
              task.must_do_today &&
                "border-amber-300 bg-amber-50 text-amber-800 dark:bg-amber-900/30 dark:text-amber-200",
            )}
            data-testid="task-must-do"
          >
            <Star className={clsx("h-3.5 w-3.5", task.must_do_today && "fill-amber-400 text-amber-500")} aria-hidden />
            {t("mustDoToday")}
          </button>
          <label className={chipClass}>
            <Timer className="h-3.5 w-3.5" aria-hidden />
            <input
              type="number"
              min={0}
              value={task.estimated_minutes ? String(task.estimated_minutes) : ""}
              placeholder={t("estimatedTime.placeholder")}
              onChange={(e) => {
                const n = e.target.value === "" ? 0 : Math.max(0, Math.floor(Number(e.target.value)));
                void model.saveFields({ estimated_minutes: Number.isFinite(n) ? n : 0 });
              }}
              className="w-16 bg-transparent outline-none"
              data-testid="task-estimate"
            />
            <span className="text-stone-600 dark:text-stone-400">{t("estimatedTime.minutes")}</span>
          </label>
          {nextRun ? (
            <span className={chipClass}>
              {t("schedule.nextRun")} {nextRun}
            </span>
          ) : null}
        </div>
      </header>

      {tabs}

      <TabPanelOrNot panel={tabPanel}>
        {history ?? (
          <>
            <section
              className="rounded-3xl border border-stone-100 bg-white p-4 dark:border-stone-800 dark:bg-stone-900"
              data-testid="task-density"
            >
              <div className="flex items-center justify-between gap-2">
                <h2 className="text-sm font-semibold">{t("density.title")}</h2>
                <span className="text-sm text-amber-700 dark:text-amber-300">
                  {t(`density.labels.${DENSITY_LABELS[density] ?? "balanced"}`)}
                </span>
              </div>
              <input
                type="range"
                min={0}
                max={2}
                step={1}
                value={density}
                disabled={model.redecomposing}
                onChange={(e) => {
                  const next = Number(e.target.value);
                  setDensityShown(next);
                  model.setDensity(next);
                }}
                className="mt-3 w-full accent-amber-500"
                aria-label={t("density.title")}
              />
              <div className="flex justify-between text-xs text-stone-600 dark:text-stone-400">
                <span>{t("density.scale.minimalPath")}</span>
                <span>{t("density.scale.guided")}</span>
              </div>
              {!closed ? (
                <button
                  type="button"
                  disabled={model.redecomposing}
                  onClick={() => void model.breakDownOnPress(task.density ?? 1)}
                  className="mt-3 inline-flex items-center gap-1.5 rounded-full bg-stone-900 px-4 py-2 text-sm font-medium text-white hover:bg-stone-700 disabled:opacity-60 dark:bg-amber-500 dark:text-stone-950"
                  data-testid="task-redecompose"
                >
                  {model.redecomposing ? (
                    <Loader2 className="h-4 w-4 animate-spin" />
                  ) : (
                    <Sparkles className="h-4 w-4" />
                  )}
                  {model.redecomposing
                    ? t("redecompose.loading")
                    : (task.steps ?? []).length === 0
                      ? t("redecompose.initial")
                      : t("redecompose.again")}
                </button>
              ) : null}
            </section>

            <section
              className={clsx("relative", model.redecomposing && "pointer-events-none opacity-50")}
              aria-busy={model.redecomposing}
            >
              <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
                <SortableContext items={visibleIds} strategy={verticalListSortingStrategy}>
                  <ul className="space-y-2" data-testid="task-steps">
                    {visible.map((step) => (
                      <TaskStepCard
                        key={step.id}
                        taskId={task.id}
                        step={step}
                        served={model.served?.steps?.find((s) => s.id === step.id)}
                        density={density}
                        disabled={model.redecomposing}
                        expanded={expanded.has(step.id)}
                        onToggleExpand={() =>
                          setExpanded((set) => {
                            const next = new Set(set);
                            if (next.has(step.id)) next.delete(step.id);
                            else next.add(step.id);
                            return next;
                          })
                        }
                        onToggle={(id, done, sub) => void model.toggleStep(id, done, sub)}
                        onEdit={(id, edit) => model.editStep(id, edit)}
                        onDelete={(id) => void model.deleteStep(id)}
                        onQuickAction={onQuickAction}
                      />
                    ))}
                  </ul>
                </SortableContext>
              </DndContext>
              {adding === null ? (
                <button
                  type="button"
                  onClick={() => setAdding("")}
                  className="mt-3 inline-flex items-center gap-1.5 rounded-full border border-dashed border-stone-300 px-4 py-2 text-sm text-stone-600 hover:border-amber-400 dark:border-stone-700 dark:text-stone-300"
                  data-testid="task-add-step"
                >
                  <Plus className="h-4 w-4" /> {t("addStep.button")}
                </button>
              ) : (
                <div className="mt-3 flex flex-wrap items-center gap-2 rounded-2xl border border-amber-200 bg-white p-2 dark:border-stone-700 dark:bg-stone-900">
                  <input
                    autoFocus
                    value={adding}
                    placeholder={t("addStep.placeholder")}
                    onChange={(e) => setAdding(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === "Enter") submitStep();
                      if (e.key === "Escape") setAdding(null);
                    }}
                    className="min-w-0 flex-1 bg-transparent px-2 py-1 text-sm outline-none"
                    data-testid="task-add-step-input"
                  />
                  <button
                    type="button"
                    onClick={() => setAdding(null)}
                    className="rounded-full px-3 py-1 text-sm text-stone-500"
                  >
                    {t("addStep.cancel")}
                  </button>
                  <Button type="button" onClick={submitStep} shape="pill" className="px-3 py-1 text-sm">
                    {t("addStep.confirm")}
                  </Button>
                </div>
              )}
            </section>
          </>
        )}
      </TabPanelOrNot>

      <div className="sticky bottom-0 -mx-4 flex gap-3 border-t border-stone-100 bg-stone-50/95 px-4 py-3 backdrop-blur dark:border-stone-800 dark:bg-stone-950/95">
        <button
          type="button"
          disabled={model.working}
          onClick={onSchedule}
          className="flex-1 rounded-full border border-stone-300 px-4 py-2.5 text-sm font-medium hover:border-amber-400 disabled:opacity-60 dark:border-stone-700"
          data-testid="task-schedule-action"
        >
          {fromToday ? t("actions.updateSchedule") : t("actions.schedule")}
        </button>
        <Button
          type="button"
          disabled={model.working}
          onClick={onStart}
          shape="pill"
          className="flex-1 px-4 py-2.5 text-sm"
          data-testid="task-start-action"
        >
          {fromToday ? t("actions.continueNextStep") : t("actions.start")}
        </Button>
      </div>
    </div>
  );
}

/** The content under the tabs: their panel when there are tabs, else as it is. */
function TabPanelOrNot({ panel, children }: { panel: { id: string; labelledBy: string } | null; children: ReactNode }) {
  if (!panel) return <>{children}</>;
  return (
    <TabPanel id={panel.id} labelledBy={panel.labelledBy} className="space-y-5 outline-none">
      {children}
    </TabPanel>
  );
}
