// "/focus": a timed session on one step, kept by the cloud service.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Loader2 } from "lucide-react";
import { useNavigate, useSearchParams } from "react-router";
import { useTranslations } from "use-intl";
import { focusApi, settingsApi } from "@/api";
import { toast } from "@/app/toast/store";
import { QuickTimerPanelSlot } from "@/components/page-slots/slots";
import type { FocusSession } from "@/model/types";
import {
  DistractionPad,
  FocusHero,
  FocusTopBar,
  Overlay,
  PendingLabel,
  StuckMenu,
  TimerDial,
  type STUCK_CHOICES,
} from "./parts";
import {
  autoStartDecision,
  elapsedAt,
  elapsedFromReply,
  focusViewOf,
  nextStepHref,
  readFocusQuery,
  type ElapsedBase,
  type FocusTarget,
} from "./rules";

interface FocusCompletion {
  message: string;
  nextStepId: string | null;
  nextStepTitle: string | null;
  taskCompleted: boolean;
  taskId: string | null;
}

const targetKey = (t: FocusTarget) => `${t.taskId ?? ""}/${t.stepId ?? ""}`;
const primary =
  "rounded-full bg-amber-500 px-5 py-3 font-semibold text-stone-950 shadow-sm hover:bg-amber-600 disabled:opacity-60";
const secondary =
  "rounded-full border border-stone-300 px-5 py-3 font-medium hover:border-amber-400 disabled:opacity-60 dark:border-stone-700";

export function FocusPage() {
  const t = useTranslations("FocusPage");
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const query = useMemo(() => readFocusQuery(params), []); // eslint-disable-line react-hooks/exhaustive-deps
  const [target, setTarget] = useState<FocusTarget>({ taskId: query.taskId, stepId: query.stepId });
  const [entry, setEntry] = useState(query.entry);
  const [preferred, setPreferred] = useState(25);
  const [reply, setReply] = useState<FocusSession | null>(null);
  const [loading, setLoading] = useState(true);
  const [completing, setCompleting] = useState(false);
  const [base, setBase] = useState<ElapsedBase>({ elapsed: 0, atMs: Date.now(), running: false });
  const [now, setNow] = useState(() => Date.now());
  const [stuckOpen, setStuckOpen] = useState(false);
  const [padOpen, setPadOpen] = useState(false);
  const [timerOpen, setTimerOpen] = useState(false);
  const [completion, setCompletion] = useState<FocusCompletion | null>(null);
  const [exitOpen, setExitOpen] = useState(false);
  const [exitPausing, setExitPausing] = useState(false);
  const [startingNext, setStartingNext] = useState(false);
  const startFailed = useRef<string | null>(null);
  const resuming = useRef(false);
  // Set while the session stands paused by the person here: the automatic resume is for arrival only.
  const pausedHere = useRef(false);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const keep = useCallback((next: FocusSession | null) => {
    setReply(next);
    const at = Date.now();
    setNow(at);
    setBase({
      elapsed: next?.session ? elapsedFromReply(next) : 0,
      atMs: at,
      running: next?.session?.status === "active",
    });
  }, []);

  const refresh = useCallback(async () => {
    try {
      const next = await focusApi.getActiveSession();
      if (alive.current) keep(next ?? null);
    } catch (err) {
      console.error("Failed to fetch active session:", err);
    } finally {
      if (alive.current) setLoading(false);
    }
  }, [keep]);

  useEffect(() => {
    settingsApi.getPreferences().then(
      (prefs) => {
        if (alive.current && prefs?.focus_duration_minutes) setPreferred(prefs.focus_duration_minutes);
      },
      (err) => console.error("Failed to fetch focus duration preferences:", err),
    );
    void refresh();
  }, [refresh]);

  // The countdown reads the wall clock; the interval only redraws.
  useEffect(() => {
    if (!base.running) return;
    const tick = () => setNow(Date.now());
    const handle = window.setInterval(tick, 1000);
    document.addEventListener("visibilitychange", tick);
    return () => {
      window.clearInterval(handle);
      document.removeEventListener("visibilitychange", tick);
    };
  }, [base]);
  const elapsed = elapsedAt(base, now);

  const start = useCallback(
    async (which: FocusTarget) => {
      setLoading(true);
      try {
        await focusApi.startSession({
          ...(which.taskId ? { task_id: which.taskId } : {}),
          ...(which.stepId ? { step_id: which.stepId } : {}),
        });
      } catch (err) {
        console.error("Failed to start session:", err);
        startFailed.current = targetKey(which);
        setLoading(false);
        return;
      }
      await refresh();
    },
    [refresh],
  );

  const pauseOrResume = useCallback(async () => {
    const session = reply?.session;
    if (!session) return;
    const pausing = session.status === "active";
    try {
      pausedHere.current = pausing;
      if (pausing) await focusApi.pauseSession(session.id);
      else await focusApi.resumeSession(session.id);
      await refresh();
    } catch (err) {
      console.error(pausing ? "Failed to pause session:" : "Failed to resume session:", err);
    }
  }, [reply, refresh]);

  // The automatic start or resume.
  useEffect(() => {
    const decision = autoStartDecision({
      reply,
      target,
      entry,
      loading,
      startFailed: startFailed.current === targetKey(target),
      pausedHere: pausedHere.current,
    });
    if (decision === "start") void start(target);
    if (decision === "resume" && reply && !resuming.current) {
      resuming.current = true;
      focusApi
        .resumeSession(reply.session.id)
        .then(refresh, (err) => console.error("Failed to resume session:", err))
        .finally(() => {
          resuming.current = false;
        });
    }
  }, [reply, target, entry, loading, start, refresh]);

  const continueNext = useCallback(
    async (taskId: string | null, stepId: string) => {
      setStartingNext(true);
      pausedHere.current = false;
      const next = { taskId, stepId };
      setTarget(next);
      setEntry("focus-next-step");
      navigate(nextStepHref(taskId, stepId), { replace: true });
      try {
        await focusApi.startSession({ ...(taskId ? { task_id: taskId } : {}), step_id: stepId });
        setCompletion(null);
        await refresh();
      } catch (err) {
        console.error("Failed to start next step session:", err);
      } finally {
        setStartingNext(false);
      }
    },
    [navigate, refresh],
  );

  const completeStep = useCallback(async () => {
    const session = reply?.session;
    if (!session?.step_id || completing) return;
    setCompleting(true);
    try {
      const done = await focusApi.completeStep({ focus_session_id: session.id, step_id: session.step_id });
      setBase((b) => ({ elapsed: elapsedAt(b, Date.now()), atMs: Date.now(), running: false }));
      setReply((r) => (r ? { ...r, session: { ...r.session, status: "completed" } } : r));
      const toToday = (
        <button
          type="button"
          onClick={() => navigate("/today")}
          className="shrink-0 rounded-full border border-stone-300 px-3 py-1 text-sm font-medium"
        >
          {t("completion.backToToday")}
        </button>
      );
      if (done.task_completed) {
        setCompletion({
          message: done.celebration_message || t("completion.defaultTaskMessage"),
          nextStepId: null,
          nextStepTitle: null,
          taskCompleted: true,
          taskId: session.task_id,
        });
        toast({
          title: t("toasts.taskCompletedTitle"),
          description: done.celebration_message || t("toasts.taskCompletedDescription"),
          duration: 6000,
          action: toToday,
        });
      } else {
        const nextId = done.next_step_id ?? null;
        setCompletion({
          message: done.celebration_message || t("completion.defaultStepMessage"),
          nextStepId: nextId,
          nextStepTitle: done.next_step_title ?? null,
          taskCompleted: false,
          taskId: session.task_id,
        });
        toast({
          title: t("toasts.stepCompletedTitle"),
          description: done.next_step_title
            ? t("toasts.nextStepDescription", { title: done.next_step_title })
            : done.celebration_message || t("toasts.keepGoing"),
          duration: 8000,
          action: nextId ? (
            <button
              type="button"
              onClick={() => void continueNext(session.task_id, nextId)}
              className="shrink-0 rounded-full bg-amber-500 px-3 py-1 text-sm font-medium text-stone-950"
            >
              {t("completion.continueNextStep")}
            </button>
          ) : (
            toToday
          ),
        });
      }
    } catch (err) {
      console.error("Failed to complete step:", err);
    } finally {
      setCompleting(false);
    }
  }, [reply, completing, navigate, t, continueNext]);

  const chooseStuck = useCallback(
    async (action: (typeof STUCK_CHOICES)[number]["action"]) => {
      const session = reply?.session;
      try {
        await focusApi.handleStuck({
          focus_session_id: session?.id ?? "",
          action,
          ...(session?.task_id ? { task_id: session.task_id } : {}),
          ...(session?.step_id ? { step_id: session.step_id } : {}),
        });
      } catch (err) {
        console.error("Failed to handle stuck:", err);
        return;
      }
      setStuckOpen(false);
      if (action === "pause_reschedule") navigate("/today");
      else if (action === "custom_timer") setTimerOpen(true);
      else if (action === "break_down") {
        if (session?.task_id) navigate("/task/" + encodeURIComponent(session.task_id));
      } else await refresh();
    },
    [reply, navigate, refresh],
  );

  const saveDistraction = useCallback(
    (content: string) => {
      const id = reply?.session?.id;
      focusApi
        .createDistraction({ content, ...(id ? { focus_session_id: id } : {}) })
        .catch((err) => console.error("Failed to save distraction:", err));
    },
    [reply],
  );

  const exit = () => {
    if (reply?.session?.status === "active") setExitOpen(true);
    else navigate("/today");
  };
  const confirmExit = async () => {
    const session = reply?.session;
    if (!session || session.status !== "active") {
      setExitOpen(false);
      navigate("/today");
      return;
    }
    setExitPausing(true);
    try {
      await focusApi.pauseSession(session.id);
      setExitOpen(false);
      navigate("/today");
    } catch (err) {
      console.error("Failed to pause session while exiting focus:", err);
    } finally {
      setExitPausing(false);
    }
  };

  const view = focusViewOf({ loading, reply, target, entry });
  const topBar = (
    <FocusTopBar onExit={exit} onQuickTimer={() => setTimerOpen(true)} onDistraction={() => setPadOpen(true)} />
  );
  const overlays = (
    <>
      {stuckOpen ? <StuckMenu onChoose={(a) => void chooseStuck(a)} onClose={() => setStuckOpen(false)} /> : null}
      {padOpen ? <DistractionPad onSave={saveDistraction} onClose={() => setPadOpen(false)} /> : null}
      {timerOpen ? (
        <Overlay onClose={() => setTimerOpen(false)} label={t("topBar.quickTimer")}>
          <h2 className="text-lg font-semibold">{t("topBar.quickTimer")}</h2>
          <QuickTimerPanelSlot onCancel={() => setTimerOpen(false)} onStarted={() => setTimerOpen(false)} />
        </Overlay>
      ) : null}
      {completion ? (
        <Overlay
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
                disabled={startingNext}
                onClick={() => void continueNext(completion.taskId, completion.nextStepId!)}
                className={primary}
                data-testid="focus-continue"
              >
                <PendingLabel pending={startingNext} label={t("completion.continueNextStep")} />
              </button>
            ) : null}
            <button
              type="button"
              onClick={() => navigate("/today")}
              className={secondary}
              data-testid="focus-back-today"
            >
              {t("completion.backToToday")}
            </button>
          </div>
        </Overlay>
      ) : null}
      {exitOpen ? (
        <Overlay onClose={() => setExitOpen(false)} label={t("exitConfirm.title")} testId="focus-exit-confirm">
          <h2 className="text-lg font-semibold">{t("exitConfirm.title")}</h2>
          <p className="text-sm text-stone-500">{t("exitConfirm.description")}</p>
          <div className="flex gap-2">
            <button type="button" onClick={() => setExitOpen(false)} className={secondary + " flex-1"}>
              {t("exitConfirm.cancel")}
            </button>
            <button
              type="button"
              disabled={exitPausing}
              onClick={() => void confirmExit()}
              className={primary + " flex-1"}
            >
              {exitPausing ? t("exitConfirm.pending") : t("exitConfirm.confirm")}
            </button>
          </div>
        </Overlay>
      ) : null}
    </>
  );

  let content;
  if (view === "loading") {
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
  } else if (view === "before") {
    const minutes = query.estimatedMinutes ?? preferred;
    content = (
      <>
        {topBar}
        <div className="flex flex-1 flex-col items-center justify-center gap-8" data-testid="focus-before">
          <TimerDial
            totalSeconds={minutes * 60}
            elapsedSeconds={0}
            running={false}
            onToggle={() => void start(target)}
          />
          <FocusHero
            title={query.stepTitle ?? query.taskTitle ?? t("hero.focusingFallback")}
            minutes={minutes}
            next={null}
          />
          <button
            type="button"
            onClick={() => void start(target)}
            className={primary + " w-full max-w-xs"}
            data-testid="focus-start"
          >
            {t("controls.startFocus")}
          </button>
        </div>
      </>
    );
  } else if (view === "empty" || !reply) {
    content = (
      <div className="flex flex-1 flex-col items-center justify-center gap-3 text-center" data-testid="focus-empty">
        <h2 className="text-xl font-semibold">{t("empty.title")}</h2>
        <p className="text-stone-500">{t("empty.description")}</p>
        <button type="button" onClick={() => navigate("/today")} className={primary}>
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
            elapsedSeconds={elapsed}
            running={s.status === "active"}
            onToggle={() => void pauseOrResume()}
          />
          <FocusHero
            title={reply.current_step_title || reply.task_title || t("hero.focusingFallback")}
            minutes={reply.current_step_estimated_minutes ?? null}
            next={nextLine}
          />
          <div className="flex w-full max-w-sm flex-col gap-2 sm:flex-row">
            <button
              type="button"
              onClick={() => setStuckOpen(true)}
              className={secondary + " flex-1"}
              data-testid="focus-stuck"
            >
              {t("controls.stuck")}
            </button>
            <button
              type="button"
              disabled={completing}
              onClick={() => void completeStep()}
              className={primary + " flex-1"}
              data-testid="focus-complete"
            >
              <PendingLabel
                pending={completing}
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
      {view !== "loading" ? overlays : null}
    </div>
  );
}
