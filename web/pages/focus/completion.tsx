// What follows a finished step: the completion dialog's content and the toast with its way on
// (the next step, or back to Today).
import type { useTranslations } from "use-intl";
import type { ToastProps } from "@/components/toast/store";

type FocusTranslator = ReturnType<typeof useTranslations<"FocusPage">>;

/** The service's answer to a finished step. */
export interface StepDone {
  task_completed: boolean;
  celebration_message?: string;
  next_step_id?: string | null;
  next_step_title?: string | null;
}

export interface FocusCompletion {
  message: string;
  nextStepId: string | null;
  nextStepTitle: string | null;
  taskCompleted: boolean;
  taskId: string | null;
}

export function completionOf(done: StepDone, taskId: string | null, t: FocusTranslator): FocusCompletion {
  if (done.task_completed) {
    return {
      message: done.celebration_message || t("completion.defaultTaskMessage"),
      nextStepId: null,
      nextStepTitle: null,
      taskCompleted: true,
      taskId,
    };
  }
  return {
    message: done.celebration_message || t("completion.defaultStepMessage"),
    nextStepId: done.next_step_id ?? null,
    nextStepTitle: done.next_step_title ?? null,
    taskCompleted: false,
    taskId,
  };
}

export function completionToast(
  done: StepDone,
  t: FocusTranslator,
  go: { toToday: () => void; toNext: (() => void) | null },
): ToastProps {
  const toToday = (
    <button
      type="button"
      onClick={go.toToday}
      className="shrink-0 rounded-full border border-stone-300 px-3 py-1 text-sm font-medium"
    >
      {t("completion.backToToday")}
    </button>
  );
  if (done.task_completed) {
    return {
      title: t("toasts.taskCompletedTitle"),
      description: done.celebration_message || t("toasts.taskCompletedDescription"),
      duration: 6000,
      action: toToday,
    };
  }
  return {
    title: t("toasts.stepCompletedTitle"),
    description: done.next_step_title
      ? t("toasts.nextStepDescription", { title: done.next_step_title })
      : done.celebration_message || t("toasts.keepGoing"),
    duration: 8000,
    action: go.toNext ? (
      <button
        type="button"
        onClick={go.toNext}
        className="shrink-0 rounded-full bg-amber-500 px-3 py-1 text-sm font-medium text-stone-950"
      >
        {t("completion.continueNextStep")}
      </button>
    ) : (
      toToday
    ),
  };
}
