// The focus page's session: the target from the query, the service's session and its countdown,
// the automatic start or resume on arrival, the step's completion, the stuck menu's choices, and
// leaving (a running session is paused first).
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { useTranslations } from "use-intl";
import { focusApi, settingsApi } from "@/api";
import { toast } from "@/components/toast/store";
import type { FocusSession } from "@/model/types";
import { completionOf, completionToast, type FocusCompletion } from "./completion";
import type { STUCK_CHOICES } from "./parts";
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
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

const targetKey = (t: FocusTarget) => `${t.taskId ?? ""}/${t.stepId ?? ""}`;

export function useFocusSession() {
  const t = useTranslations("FocusPage");
  const navigate = useNavigate();
  const [params] = useSearchParams();
  // eslint-disable-next-line react-hooks/exhaustive-deps -- read as the page opens; going on to the next step replaces the address and sets the target itself
  const query = useMemo(() => readFocusQuery(params), []);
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
  const { run: pauseOnce } = useOneAtATime();
  const { run: nextOnce } = useOneAtATime();
  const { run: completeOnce } = useOneAtATime();
  const { run: stuckOnce } = useOneAtATime();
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

  const pauseOrResumeNow = useCallback(async () => {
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
  // Each button of the session acts once per press: pause or resume, complete, the next step, a way out of being stuck, exit.
  const pauseOrResume = useCallback(() => pauseOnce(() => pauseOrResumeNow()), [pauseOnce, pauseOrResumeNow]);

  // The automatic start or resume.
  useEffect(() => {
    const decision = autoStartDecision({
      reply,
      target,
      entry,
      loading,
      startFailed: startFailed.current === targetKey(target),
      pausedHere: pausedHere.current,
      startingHere: startingNext,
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
  }, [reply, target, entry, loading, startingNext, start, refresh]);

  const continueNextNow = useCallback(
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
        startFailed.current = targetKey(next);
      } finally {
        setStartingNext(false);
      }
    },
    [navigate, refresh],
  );
  const continueNext = useCallback(
    (taskId: string | null, stepId: string) => nextOnce(() => continueNextNow(taskId, stepId)),
    [nextOnce, continueNextNow],
  );

  const completeStepNow = useCallback(async () => {
    const session = reply?.session;
    if (!session?.step_id || completing) return;
    setCompleting(true);
    try {
      const done = await focusApi.completeStep({ focus_session_id: session.id, step_id: session.step_id });
      setBase((b) => ({ elapsed: elapsedAt(b, Date.now()), atMs: Date.now(), running: false }));
      setReply((r) => (r ? { ...r, session: { ...r.session, status: "completed" } } : r));
      const completion = completionOf(done, session.task_id, t);
      setCompletion(completion);
      const nextId = completion.nextStepId;
      toast(
        completionToast(done, t, {
          toToday: () => navigate("/today"),
          toNext: nextId ? () => void continueNext(session.task_id, nextId) : null,
        }),
      );
    } catch (err) {
      console.error("Failed to complete step:", err);
      toast({
        variant: "destructive",
        title: t("toasts.completeFailedTitle"),
        description: t("toasts.completeFailedDescription"),
      });
    } finally {
      setCompleting(false);
    }
  }, [reply, completing, navigate, t, continueNext]);
  const completeStep = useCallback(() => completeOnce(() => completeStepNow()), [completeOnce, completeStepNow]);

  const chooseStuckNow = useCallback(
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
  const chooseStuck = useCallback(
    (action: (typeof STUCK_CHOICES)[number]["action"]) => stuckOnce(() => chooseStuckNow(action)),
    [stuckOnce, chooseStuckNow],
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
  const { run: exitOnce } = useOneAtATime();
  const confirmExitNow = async () => {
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
  const confirmExit = () => exitOnce(() => confirmExitNow());

  const view = focusViewOf({ loading, reply, target, entry });

  return {
    query,
    view,
    target,
    preferred,
    reply,
    elapsed,
    completing,
    completion,
    startingNext,
    stuckOpen,
    setStuckOpen,
    padOpen,
    setPadOpen,
    timerOpen,
    setTimerOpen,
    exitOpen,
    setExitOpen,
    exitPausing,
    start,
    pauseOrResume,
    completeStep,
    continueNext,
    chooseStuck,
    saveDistraction,
    exit,
    confirmExit,
    backToToday: () => navigate("/today"),
  };
}
