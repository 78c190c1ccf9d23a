// One step: drag handle, completion box, title and note fields, quick actions, substeps, delete.
import { useEffect, useState } from "react";
import clsx from "clsx";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { Check, ChevronDown, ChevronUp, GripVertical, Trash2 } from "lucide-react";
import { useTranslations } from "use-intl";
import type { AiQuickAction, TaskStep } from "@/model/types";
import { isShownAtDensity } from "@/model/tasks";
import type { StepEdit } from "./useTaskPage";
import { useSaveOnQuit } from "@/lib/saving/useSaveOnQuit";
import { useJournaledField } from "@/lib/saving/useJournaledField";
import { journalDrop, journalWrite } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { fieldLimits } from "@/lib/saving/fieldLimits";
import { JournalConflict } from "@/components/journal/JournalConflict";

export interface TaskStepCardProps {
  taskId: string;
  step: TaskStep;
  /** The service's own copy of the step (undefined until known). */
  served?: TaskStep;
  density: number;
  expanded: boolean;
  disabled: boolean;
  onToggleExpand: () => void;
  onToggle: (stepId: string, completed: boolean, substep: boolean) => void;
  /** Saves the edit; the promise ends with the save, false when the service did not take it. */
  onEdit: (stepId: string, edit: StepEdit) => Promise<boolean> | void;
  onDelete: (stepId: string) => void;
  onQuickAction: (step: TaskStep, action: AiQuickAction) => void;
}

function Box({ done, label, onClick, testId }: { done: boolean; label: string; onClick: () => void; testId?: string }) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={done}
      aria-label={label}
      onClick={onClick}
      data-testid={testId}
      className={clsx(
        "mt-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded-md border-2 transition-colors",
        done
          ? "border-emerald-500 bg-emerald-500 text-white"
          : "border-stone-300 hover:border-amber-400 dark:border-stone-600",
      )}
    >
      {done ? <Check className="h-3.5 w-3.5" aria-hidden /> : null}
    </button>
  );
}

export function TaskStepCard({
  taskId,
  step,
  served,
  density,
  expanded,
  disabled,
  onToggleExpand,
  onToggle,
  onEdit,
  onDelete,
  onQuickAction,
}: TaskStepCardProps) {
  const t = useTranslations("TaskDecompose.step");
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: step.id,
    disabled,
  });
  const [title, setTitle] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  useEffect(() => {
    setTitle(null);
    setNote(null);
  }, [step.id]);
  const substeps = (step.substeps ?? []).filter((s) => isShownAtDensity(s, density));

  // The title and the note are in the journal while they differ from the service's copy; an entry
  // found as the card shows is sent again, or offered beside the service's newer copy.
  const titleKey = journalKeys.stepTitle(taskId, step.id);
  const noteKey = journalKeys.stepNote(taskId, step.id);
  const servedNote = served ? (served.description ?? "") : undefined;
  const [conflict, setConflict] = useState<"title" | "note" | null>(null);
  useJournaledField<string>(titleKey, title, served?.title, (entry, replay) => {
    if (typeof entry.value !== "string") return;
    if (replay === "resend") void onEdit(step.id, { title: entry.value });
    else {
      setTitle(entry.value);
      setConflict("title");
    }
  });
  useJournaledField<string>(noteKey, note, servedNote, (entry, replay) => {
    if (typeof entry.value !== "string") return;
    if (replay === "resend") void onEdit(step.id, { description: entry.value === "" ? null : entry.value });
    else {
      setNote(entry.value);
      setConflict("note");
    }
  });

  const commitTitle = (typed = title) => {
    if (typed === null) return;
    const text = typed.trim();
    setTitle(null);
    if (conflict === "title") setConflict(null);
    if (!text || text === served?.title) {
      void journalDrop(titleKey);
      return;
    }
    journalWrite(titleKey, text, served?.title);
    if (text !== step.title) return onEdit(step.id, { title: text });
  };
  const commitNote = (typed = note) => {
    if (typed === null) return;
    const text = typed.trim();
    setNote(null);
    if (conflict === "note") setConflict(null);
    if (text === servedNote) {
      void journalDrop(noteKey);
      return;
    }
    journalWrite(noteKey, text, servedNote);
    if (text !== (step.description ?? "")) return onEdit(step.id, { description: text === "" ? null : text });
  };
  const takeLatest = () => {
    if (conflict === "title") {
      setTitle(null);
      void journalDrop(titleKey);
    } else {
      setNote(null);
      void journalDrop(noteKey);
    }
    setConflict(null);
  };
  // The program ends while a field is not yet left: it is saved as leaving it does.
  useSaveOnQuit(`task step ${step.id}`, async () => {
    const saved = await Promise.all([commitTitle(), commitNote()]);
    return !saved.includes(false);
  });

  return (
    <li
      ref={setNodeRef}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      className={clsx(
        "group rounded-2xl border bg-white p-3 shadow-sm dark:bg-stone-900",
        isDragging ? "z-10 border-amber-300 shadow-lg" : "border-stone-100 dark:border-stone-800",
      )}
      data-testid="task-step"
      data-step-id={step.id}
    >
      <div className="flex items-start gap-2">
        <button
          type="button"
          aria-label={t("dragSort")}
          className="mt-0.5 cursor-grab touch-none rounded p-0.5 text-stone-300 hover:text-stone-500 dark:text-stone-600"
          data-testid="task-step-handle"
          {...attributes}
          {...listeners}
        >
          <GripVertical className="h-4 w-4" aria-hidden />
        </button>
        <Box
          done={step.is_completed}
          label={step.is_completed ? t("markIncomplete") : t("markComplete")}
          onClick={() => onToggle(step.id, step.is_completed, false)}
          testId="task-step-box"
        />
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <input
              value={title ?? step.title}
              placeholder={t("titlePlaceholder")}
              maxLength={fieldLimits.title}
              onChange={(e) => setTitle(e.target.value)}
              onBlur={() => {
                if (conflict !== "title") void commitTitle();
              }}
              onKeyDown={(e) => {
                if (e.key === "Enter") e.currentTarget.blur();
                if (e.key === "Escape") {
                  setTitle(null);
                  void journalDrop(titleKey);
                  e.currentTarget.blur();
                }
              }}
              className={clsx(
                "min-w-0 flex-1 bg-transparent text-sm font-medium outline-none focus:rounded focus:ring-2 focus:ring-amber-200",
                step.is_completed && "text-stone-500 line-through dark:text-stone-400",
              )}
              data-testid="task-step-title"
            />
            {step.is_mva && !step.is_completed ? (
              <span className="rounded-full bg-amber-100 px-2 py-0.5 text-[11px] font-semibold text-amber-800 dark:bg-amber-900/40 dark:text-amber-200">
                {t("mva")}
              </span>
            ) : null}
          </div>
          <input
            value={note ?? step.description ?? ""}
            placeholder={t("descriptionPlaceholder")}
            maxLength={fieldLimits.text}
            onChange={(e) => setNote(e.target.value)}
            onBlur={() => {
              if (conflict !== "note") void commitNote();
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter") e.currentTarget.blur();
              if (e.key === "Escape") {
                setNote(null);
                void journalDrop(noteKey);
                e.currentTarget.blur();
              }
            }}
            className="mt-1 w-full bg-transparent text-xs text-stone-500 outline-none placeholder:text-stone-300 focus:rounded focus:ring-2 focus:ring-amber-200 dark:placeholder:text-stone-600"
            data-testid="task-step-note"
          />
          {conflict ? (
            <JournalConflict
              testId="task-step-conflict"
              onKeepMine={() => void (conflict === "title" ? commitTitle() : commitNote())}
              onUseLatest={takeLatest}
            />
          ) : null}
          {!step.is_completed && (step.ai_quick_actions ?? []).length > 0 ? (
            <div className="mt-2 flex flex-wrap gap-1.5">
              {(step.ai_quick_actions ?? []).map((action) => (
                <button
                  key={`${action.action ?? ""}:${action.label ?? ""}`}
                  type="button"
                  onClick={() => onQuickAction(step, action)}
                  className="rounded-full border border-amber-200 bg-amber-50 px-2.5 py-1 text-xs font-medium text-amber-800 hover:bg-amber-100 dark:border-amber-800 dark:bg-amber-900/30 dark:text-amber-200"
                >
                  {action.icon === "link" ? "🔗 " : ""}
                  {action.label}
                </button>
              ))}
            </div>
          ) : null}
          {expanded && substeps.length > 0 ? (
            <ul className="mt-2 space-y-1.5 border-l-2 border-stone-100 pl-3 dark:border-stone-800">
              {substeps.map((sub) => (
                <li key={sub.id} className="flex items-start gap-2 text-sm" data-testid="task-substep">
                  <Box
                    done={sub.is_completed}
                    label={sub.is_completed ? t("markIncomplete") : t("markComplete")}
                    onClick={() => onToggle(sub.id, sub.is_completed, true)}
                  />
                  <span className={clsx(sub.is_completed && "text-stone-500 line-through dark:text-stone-400")}>
                    {sub.title}
                  </span>
                </li>
              ))}
            </ul>
          ) : null}
        </div>
        <div className="flex shrink-0 items-center gap-0.5">
          {substeps.length > 0 ? (
            <button
              type="button"
              onClick={onToggleExpand}
              aria-label={expanded ? t("collapse") : t("expand")}
              className="rounded p-1 text-stone-400 hover:text-stone-700"
            >
              {expanded ? <ChevronUp className="h-4 w-4" /> : <ChevronDown className="h-4 w-4" />}
            </button>
          ) : null}
          <button
            type="button"
            onClick={() => onDelete(step.id)}
            aria-label={t("delete")}
            className="rounded p-1 text-stone-300 hover:text-rose-600 dark:text-stone-600"
            data-testid="task-step-delete"
            data-destructive=""
          >
            <Trash2 className="h-4 w-4" />
          </button>
        </div>
      </div>
    </li>
  );
}
