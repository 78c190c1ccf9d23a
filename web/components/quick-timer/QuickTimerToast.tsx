// The running quick timer at the bottom of the page.
import { useTranslations } from "use-intl";
import { Pause, Play, Square } from "lucide-react";
import { useQuickTimer } from "./QuickTimerProvider";

export function QuickTimerToast() {
  const t = useTranslations("QuickTimer");
  const timer = useQuickTimer();
  if (!timer.toastVisible) return null;
  const status = timer.timerDone ? t("status.done") : timer.timerPaused ? t("status.paused") : t("status.running");
  return (
    <div
      id="timerToast"
      role="status"
      className="fixed bottom-24 left-1/2 z-50 flex -translate-x-1/2 items-center gap-3 rounded-full border border-amber-200 bg-white/95 py-2 pl-5 pr-2 shadow-lg md:bottom-6 dark:border-stone-700 dark:bg-stone-900/95"
    >
      <span
        id="toastTime"
        className={
          timer.timerDone
            ? "text-lg font-semibold tabular-nums text-red-600"
            : "text-lg font-semibold tabular-nums text-stone-800 dark:text-stone-100"
        }
      >
        {timer.toastTimeLabel}
      </span>
      <span id="timerStatusLabel" className="whitespace-nowrap text-xs text-stone-500">
        {status}
      </span>
      {!timer.timerDone ? (
        <button
          id="pauseBtn"
          type="button"
          onClick={timer.pauseToggle}
          aria-label={timer.timerPaused ? t("actions.resume") : t("actions.pause")}
          title={timer.timerPaused ? t("actions.resume") : t("actions.pause")}
          className="rounded-full p-2 text-stone-600 hover:bg-stone-100 dark:text-stone-300 dark:hover:bg-stone-800"
        >
          {timer.timerPaused ? (
            <Play className="h-4 w-4" aria-hidden="true" />
          ) : (
            <Pause className="h-4 w-4" aria-hidden="true" />
          )}
        </button>
      ) : null}
      <button
        id="stopBtn"
        type="button"
        onClick={timer.stop}
        aria-label={t("actions.stop")}
        title={t("actions.stop")}
        className="rounded-full p-2 text-stone-600 hover:bg-stone-100 dark:text-stone-300 dark:hover:bg-stone-800"
      >
        <Square className="h-4 w-4" aria-hidden="true" />
      </button>
    </div>
  );
}
