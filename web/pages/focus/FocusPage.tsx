// "/focus": a timed session on one step, kept by the cloud service. The session itself lives in
// useFocusSession; this file draws it: the start screen, the running dial, the empty state, and the
// overlays (stuck menu, distraction pad, quick timer, completion, leave confirmation).
import { Loader2 } from "lucide-react";
import { useTranslations } from "use-intl";
import { QuickTimerPanelSlot } from "@/components/page-slots/slots";
import { layerTrigger } from "@/components/layer";
import { DistractionPad, FocusHero, FocusTopBar, Overlay, PendingLabel, StuckMenu, TimerDial } from "./parts";
import { useFocusSession } from "./useFocusSession";

const primary =
  "rounded-full bg-amber-500 px-5 py-3 font-semibold text-stone-950 shadow-sm hover:bg-amber-600 disabled:opacity-60";
const secondary =
  "rounded-full border border-stone-300 px-5 py-3 font-medium hover:border-amber-400 disabled:opacity-60 dark:border-stone-700";

export function FocusPage() {
  const t = useTranslations("FocusPage");
  const f = useFocusSession();
  const { completion, reply } = f;
  const topBar = (
    <FocusTopBar onExit={f.exit} onQuickTimer={() => f.setTimerOpen(true)} onDistraction={() => f.setPadOpen(true)} />
  );
  const overlays = (
    <>
      {f.stuckOpen ? <StuckMenu onChoose={(a) => void f.chooseStuck(a)} onClose={() => f.setStuckOpen(false)} /> : null}
      {f.padOpen ? <DistractionPad onSave={f.saveDistraction} onClose={() => f.setPadOpen(false)} /> : null}
      {f.timerOpen ? (
        <Overlay onClose={() => f.setTimerOpen(false)} layer="focus-timer" label={t("topBar.quickTimer")}>
          <h2 className="text-lg font-semibold">{t("topBar.quickTimer")}</h2>
          <QuickTimerPanelSlot onCancel={() => f.setTimerOpen(false)} onStarted={() => f.setTimerOpen(false)} />
        </Overlay>
      ) : null}
      {completion ? (
        <Overlay
          layer="focus-done"
          label={completion.taskCompleted ? t("completion.taskCompletedTitle") : t("completion.stepCompletedTitle")}
          testId="focus-completion"
        >
          <h2 className="text-xl font-semibold">
            {completion.taskCompleted ? t("completion.taskCompletedTitle") : t("completion.stepCompletedTitle")}
          </h2>
          <p className="text-stone-600 dark:text-stone-300">{completion.message}</p>
          {!completion.taskCompleted && completion.nextStepTitle ? (
            <div className="rounded-2xl bg-amber-50 p-3 dark:bg-amber-900/30">
              <p className="text-xs font-semibold uppercase tracking-wide text-amber-700 dark:text-amber-300">
                {t("completion.nextStepLabel")}
              </p>
              <p className="font-medium">{completion.nextStepTitle}</p>
            </div>
          ) : null}
          <div className="flex flex-col gap-2">
            {!completion.taskCompleted && completion.nextStepId ? (
              <button
                type="button"
                disabled={f.startingNext}
                onClick={() => void f.continueNext(completion.taskId, completion.nextStepId!)}
                className={primary}
                data-testid="focus-continue"
              >
                <PendingLabel pending={f.startingNext} label={t("completion.continueNextStep")} />
              </button>
            ) : null}
            <button type="button" onClick={f.backToToday} className={secondary} data-testid="focus-back-today">
              {t("completion.backToToday")}
            </button>
          </div>
        </Overlay>
      ) : null}
      {f.exitOpen ? (
        <Overlay
          onClose={() => f.setExitOpen(false)}
          layer="focus-exit"
          label={t("exitConfirm.title")}
          testId="focus-exit-confirm"
        >
          <h2 className="text-lg font-semibold">{t("exitConfirm.title")}</h2>
          <p className="text-sm text-stone-500">{t("exitConfirm.description")}</p>
          <div className="flex gap-2">
            <button type="button" onClick={() => f.setExitOpen(false)} className={secondary + " flex-1"}>
              {t("exitConfirm.cancel")}
            </button>
            <button
              type="button"
              disabled={f.exitPausing}
              onClick={() => void f.confirmExit()}
              className={primary + " flex-1"}
            >
              {f.exitPausing ? t("exitConfirm.pending") : t("exitConfirm.confirm")}
            </button>
          </div>
        </Overlay>
      ) : null}
    </>
  );

  let content;
  if (f.view === "loading") {
    content = (
      <div
        className="flex flex-1 flex-col items-center justify-center gap-3 text-stone-500"
        role="status"
        data-testid="focus-loading"
      >
        <Loader2 className="h-8 w-8 animate-spin text-amber-500" aria-hidden />
        {t("loading")}
      </div>
    );
  } else if (f.view === "before") {
    const minutes = f.query.estimatedMinutes ?? f.preferred;
    content = (
      <>
        {topBar}
        <div className="flex flex-1 flex-col items-center justify-center gap-8" data-testid="focus-before">
          <TimerDial
            totalSeconds={minutes * 60}
            elapsedSeconds={0}
            running={false}
            onToggle={() => void f.start(f.target)}
          />
          <FocusHero
            title={f.query.stepTitle ?? f.query.taskTitle ?? t("hero.focusingFallback")}
            minutes={minutes}
            next={null}
          />
          <button
            type="button"
            onClick={() => void f.start(f.target)}
            className={primary + " w-full max-w-xs"}
            data-testid="focus-start"
          >
            {t("controls.startFocus")}
          </button>
        </div>
      </>
    );
  } else if (f.view === "empty" || !reply) {
    content = (
      <div className="flex flex-1 flex-col items-center justify-center gap-3 text-center" data-testid="focus-empty">
        <h2 className="text-xl font-semibold">{t("empty.title")}</h2>
        <p className="text-stone-500">{t("empty.description")}</p>
        <button type="button" onClick={f.backToToday} className={primary}>
          {t("completion.backToToday")}
        </button>
      </div>
    );
  } else {
    const s = reply.session;
    const nextLine = reply.next_step_title
      ? reply.next_step_estimated_minutes
        ? t("hero.nextStepWithEstimate", { title: reply.next_step_title, minutes: reply.next_step_estimated_minutes })
        : t("hero.nextStep", { title: reply.next_step_title })
      : null;
    content = (
      <>
        {topBar}
        <div
          className="flex flex-1 flex-col items-center justify-center gap-8"
          data-testid="focus-session"
          data-status={s.status}
        >
          <TimerDial
            totalSeconds={s.planned_duration_minutes * 60}
            elapsedSeconds={f.elapsed}
            running={s.status === "active"}
            onToggle={() => void f.pauseOrResume()}
          />
          <FocusHero
            title={reply.current_step_title || reply.task_title || t("hero.focusingFallback")}
            minutes={reply.current_step_estimated_minutes ?? null}
            next={nextLine}
          />
          <div className="flex w-full max-w-sm flex-col gap-2 sm:flex-row">
            <button
              type="button"
              onClick={() => f.setStuckOpen(true)}
              {...layerTrigger("focus-stuck")}
              className={secondary + " flex-1"}
              data-testid="focus-stuck"
            >
              {t("controls.stuck")}
            </button>
            <button
              type="button"
              disabled={f.completing}
              onClick={() => void f.completeStep()}
              {...layerTrigger("focus-done")}
              className={primary + " flex-1"}
              data-testid="focus-complete"
            >
              <PendingLabel
                pending={f.completing}
                label={t("controls.completeStep")}
                pendingLabel={t("controls.completing")}
              />
            </button>
          </div>
        </div>
      </>
    );
  }

  return (
    <div className="flex min-h-screen flex-col bg-gradient-to-b from-amber-50/70 to-stone-50 px-4 py-4 text-stone-900 sm:px-8 dark:from-stone-900 dark:to-stone-950 dark:text-stone-50">
      <h1 className="sr-only" data-testid="page-title">
        {t("hero.focusingFallback")}
      </h1>
      <main className="mx-auto flex w-full max-w-3xl flex-1 flex-col">{content}</main>
      {f.view !== "loading" ? overlays : null}
    </div>
  );
}
