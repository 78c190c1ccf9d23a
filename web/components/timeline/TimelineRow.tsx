// One task row: its kind decides what it shows; actions run one at a time through a pending flag.
import { memo, useCallback, type ReactNode } from "react";
import clsx from "clsx";
import { AlertTriangle, Check, Sparkles, Star } from "lucide-react";
import { useTranslations } from "use-intl";
import type { AiQuickAction } from "@/model/types";
import { RowMenu, hasRowMenu, type RowMenuHandlers } from "./RowMenu";
import { rowChips, rowKind } from "./rowRules";
import type { TimelineTaskItem } from "./types";
import { ProgressBar } from "@/components/ui/ProgressBar";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

export interface TimelineRowHandlers {
  onTaskClick?: (task: TimelineTaskItem) => void;
  onEdit?: (task: TimelineTaskItem) => void;
  onTaskAiAssist?: (task: TimelineTaskItem, chip?: AiQuickAction) => void;
  onToggleMustDoToday?: (taskId: string, value: boolean) => Promise<unknown> | void;
  onMarkInProgress?: (taskId: string) => Promise<unknown> | void;
  onComplete?: (taskId: string) => Promise<unknown> | void;
  onSnooze?: (taskId: string, minutes: number) => Promise<unknown> | void;
  onDelete?: (taskId: string) => Promise<unknown> | void;
}

interface RowProps extends TimelineRowHandlers {
  task: TimelineTaskItem;
  busy?: boolean;
  /** Opens a task when the page gives no click handler. */
  openTask: (href: string) => void;
}

const chipClass =
  "inline-flex items-center gap-1 rounded-full border border-amber-200 bg-amber-50 px-2.5 py-1 text-xs font-medium text-amber-800 hover:bg-amber-100 disabled:opacity-50 dark:border-amber-800 dark:bg-amber-900/30 dark:text-amber-200";

function MetaLine({ task }: { task: TimelineTaskItem }) {
  const t = useTranslations("TimelineSection");
  const parts: string[] = [];
  if (task.journey_title) parts.push(task.journey_title);
  if (task.stage_title) parts.push(task.stage_title);
  if (task.task_type === "checkin") parts.push(t("badges.checkin"));
  if (parts.length === 0) return null;
  return <p className="mt-0.5 truncate text-xs text-stone-500">{parts.join(" · ")}</p>;
}

function MustDoBadge({ task, muted }: { task: TimelineTaskItem; muted?: boolean }) {
  const t = useTranslations("TimelineSection");
  if (task.must_do_today !== true) return null;
  return (
    <span
      className={clsx(
        "inline-flex shrink-0 items-center gap-1 rounded-full px-2 py-0.5 text-[11px] font-medium",
        muted
          ? "bg-stone-100 text-stone-600 dark:bg-stone-800 dark:text-stone-400"
          : "bg-rose-50 text-rose-700 dark:bg-rose-900/30 dark:text-rose-200",
      )}
    >
      <Star className="h-3 w-3" />
      {t("badges.mustDoToday")}
    </span>
  );
}

function TimelineRowImpl({ task, busy, openTask, ...handlers }: RowProps) {
  const t = useTranslations("TimelineSection");
  const kind = rowKind(task);
  const chips = kind === "completed" ? [] : rowChips(task, t("quickActions.decompose"));

  // Runs one action of this row: ignored while another one runs (and for a double click); the
  // pending state clears however it ends.
  const { run: guarded, running: pending } = useOneAtATime();
  const run = useCallback(
    async (action: (() => Promise<unknown> | void) | undefined): Promise<void> => {
      if (!action) return;
      await guarded(async () => {
        try {
          await action();
        } catch {
          // The page reports nothing for a failed row action; the row just leaves its pending state.
        }
      });
    },
    [guarded],
  );

  const { onToggleMustDoToday, onMarkInProgress, onComplete, onSnooze, onDelete, onEdit, onTaskAiAssist, onTaskClick } =
    handlers;
  const menuHandlers: RowMenuHandlers = {
    onEdit: onEdit ? () => onEdit(task) : undefined,
    onToggleMustDoToday: onToggleMustDoToday
      ? () => run(() => onToggleMustDoToday(task.id, !(task.must_do_today === true)))
      : undefined,
    onMarkInProgress: onMarkInProgress ? () => run(() => onMarkInProgress(task.id)) : undefined,
    onComplete: onComplete ? () => run(() => onComplete(task.id)) : undefined,
    onSnooze: onSnooze ? (minutes) => run(() => onSnooze(task.id, minutes)) : undefined,
    onDelete: onDelete ? () => run(() => onDelete(task.id)) : undefined,
  };
  const showPending = pending || busy === true;

  const click = () => {
    if (onTaskClick) onTaskClick(task);
    else openTask("/task/" + encodeURIComponent(task.id));
  };

  let fallback: ReactNode = null;
  if (chips.length === 0 && onTaskAiAssist && (kind === "overdue" || kind === "normal")) {
    const rescheduleLabel = t("quickActions.reschedule");
    fallback =
      kind === "overdue" ? (
        <button
          type="button"
          className={chipClass}
          onClick={(e) => (
            e.stopPropagation(),
            onTaskAiAssist(task, { label: rescheduleLabel, action: "reschedule", params: {} })
          )}
        >
          {rescheduleLabel}
        </button>
      ) : (
        <button type="button" className={chipClass} onClick={(e) => (e.stopPropagation(), onTaskAiAssist(task))}>
          <Sparkles className="h-3 w-3" />
          {t("quickActions.aiAssist")}
        </button>
      );
  }

  const body =
    kind === "completed" ? (
      <div className="flex min-w-0 flex-1 items-start gap-3">
        <span className="mt-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded-full bg-emerald-500 text-white">
          <Check className="h-3.5 w-3.5" />
        </span>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <span className="truncate text-sm text-stone-500 line-through dark:text-stone-400" data-testid="row-title">
              {task.title}
            </span>
            <MustDoBadge task={task} muted />
          </div>
          <MetaLine task={task} />
        </div>
      </div>
    ) : (
      <div className="flex min-w-0 flex-1 items-start gap-3">
        <span
          className={clsx(
            "mt-0.5 inline-flex min-h-[1.25rem] min-w-10 max-w-[5rem] shrink-0 sm:min-w-12 sm:max-w-[6rem] items-center gap-1 text-xs font-medium tabular-nums",
            kind === "overdue"
              ? "text-rose-700 dark:text-rose-300"
              : kind === "ai_running"
                ? "text-violet-600"
                : "text-stone-500",
          )}
        >
          {kind === "overdue" ? <AlertTriangle className="h-3 w-3 shrink-0" aria-hidden /> : null}
          {task.time_label ? (
            // A clock time fits the narrow column; a word label (the task list's "Anytime",
            // "Completed …") widens it a little and wraps rather than being cut off.
            <span className="min-w-0 break-words leading-tight">{task.time_label}</span>
          ) : kind === "overdue" ? null : (
            <span
              aria-hidden
              className={clsx(
                "ml-1 h-3.5 w-3.5 rounded-full border-2",
                kind === "ai_running" ? "border-violet-400" : "border-amber-300",
              )}
            />
          )}
        </span>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <span
              className="min-w-0 break-words text-sm font-medium text-stone-800 dark:text-stone-100"
              data-testid="row-title"
            >
              {task.title}
            </span>
            <MustDoBadge task={task} />
            {kind === "ai_running" ? (
              <span className="inline-flex items-center gap-1 rounded-full bg-violet-50 px-2 py-0.5 text-[11px] font-medium text-violet-700 dark:bg-violet-900/30 dark:text-violet-200">
                <Sparkles className="h-3 w-3 animate-pulse" />
                {task.ai_status_label || t("badges.aiRunning")}
              </span>
            ) : null}
          </div>
          <MetaLine task={task} />
          {chips.length > 0 || fallback ? (
            <div className="mt-2 flex flex-wrap gap-1.5">
              {chips.map((chip, i) => (
                <button
                  key={`${chip.action ?? ""}-${i}`}
                  type="button"
                  className={chipClass}
                  data-testid="row-chip"
                  onClick={(e) => {
                    e.stopPropagation();
                    onTaskAiAssist?.(task, chip);
                  }}
                >
                  {chip.label || chip.action}
                </button>
              ))}
              {fallback}
            </div>
          ) : null}
          {kind === "ai_running" && typeof task.progress_percentage === "number" ? (
            <div className="mt-2 flex items-center gap-2">
              <ProgressBar
                value={task.progress_percentage}
                fill="bg-violet-500"
                track="bg-stone-100 dark:bg-stone-800"
                className="h-1.5 flex-1"
              />
              <span className="text-xs tabular-nums text-stone-500">{task.progress_percentage}%</span>
            </div>
          ) : null}
        </div>
      </div>
    );

  return (
    <li
      data-testid="timeline-row"
      data-task-id={task.id}
      data-kind={kind}
      aria-busy={showPending || undefined}
      // Takes the focus when the page hands it to the row (a row that came by "Load more").
      tabIndex={-1}
      onClick={click}
      className={clsx(
        "timeline-row-enter group flex outline-none focus-visible:ring-2 focus-visible:ring-amber-400 cursor-pointer items-start gap-2 rounded-2xl border px-3 py-3 transition-colors",
        kind === "overdue"
          ? "border-rose-100 bg-rose-50/40 dark:border-rose-900/40 dark:bg-rose-950/20"
          : "border-stone-100 bg-white hover:border-amber-200 dark:border-stone-800 dark:bg-stone-900",
        showPending && "opacity-60",
      )}
    >
      {body}
      {kind !== "completed" && hasRowMenu(menuHandlers) ? (
        <RowMenu task={task} pending={showPending} handlers={menuHandlers} />
      ) : null}
    </li>
  );
}

/** Redraws only when its task object or handlers change. */
export const TimelineRow = memo(TimelineRowImpl);
