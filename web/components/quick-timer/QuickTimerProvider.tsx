// The page's quick timer: the dial's state, the countdown with its toast, the alarm and overtime.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type PointerEvent,
  type ReactNode,
} from "react";
import {
  ensureRuntimeUserSettings,
  isQuickTimerAlarmSoundEnabled,
  isQuickTimerOperationSoundEnabled,
} from "@/api/runtimePreferences";
import { settingsApi } from "@/api";
import { minutesForAngle, pointerAngle, presetDial, progressArcD, snapAngle, timerLabel, wrapDelta } from "./dialMath";
import { createAudioContext, loadAlarm, playBeep, playBuffer, playClick, playTick } from "./sounds";

export const TICK_MS = 200;
export const ALARM_REPEAT_MS = 15000;
export const OVERTIME_LIMIT_S = 60;

export interface QuickTimerValue {
  currentTimerMinutes: number;
  dialRotation: number;
  progressArcD: string;
  isDialDragging: boolean;
  toastVisible: boolean;
  timerPaused: boolean;
  timerDone: boolean;
  toastTimeLabel: string;
  onDialPointerDown: (e: PointerEvent<Element>) => void;
  onDialPointerMove: (e: PointerEvent<Element>) => void;
  onDialPointerUp: (e: PointerEvent<Element>) => void;
  setPresetMinutes: (minutes: number, silent?: boolean) => void;
  start: () => void;
  pauseToggle: () => void;
  stop: () => void;
}

const QuickTimerContext = createContext<QuickTimerValue | null>(null);

export function useQuickTimer(): QuickTimerValue {
  const value = useContext(QuickTimerContext);
  if (!value) throw new Error("useQuickTimer must be used within <QuickTimerProvider>.");
  return value;
}

type Timer = ReturnType<typeof setInterval> | null;

export function QuickTimerProvider({ children }: { children: ReactNode }) {
  const [minutes, setMinutes] = useState(10);
  const [angle, setAngle] = useState(60);
  const [rotation, setRotation] = useState(60);
  const [dragging, setDragging] = useState(false);
  const [toastVisible, setToastVisible] = useState(false);
  const [remaining, setRemaining] = useState(0);
  const [paused, setPaused] = useState(false);
  const [done, setDone] = useState(false);
  const [overtime, setOvertime] = useState(0);

  const lastSnapped = useRef(60);
  const rotationAcc = useRef(60);
  const minutesRef = useRef(10);
  const remainingRef = useRef(0);
  const toastRef = useRef(false);
  const doneRef = useRef(false);
  const pausedRef = useRef(false);
  const draggingRef = useRef(false);
  const audio = useRef<AudioContext | undefined>(undefined);
  const alarm = useRef<{ buffer?: AudioBuffer; loading?: Promise<void>; failed?: boolean }>({});
  const timers = useRef<{ countdown: Timer; overtime: Timer; alarm: Timer }>({
    countdown: null,
    overtime: null,
    alarm: null,
  });

  useEffect(() => {
    void ensureRuntimeUserSettings(() => settingsApi.getPreferences()).catch(() => {});
  }, []);

  const audioContext = useCallback(() => {
    if (!audio.current) audio.current = createAudioContext();
    const ctx = audio.current;
    if (ctx && ctx.state === "suspended") ctx.resume().catch(() => {});
    return ctx;
  }, []);

  const cancel = useCallback((name: "countdown" | "overtime" | "alarm") => {
    const t = timers.current[name];
    if (t !== null) clearInterval(t);
    timers.current[name] = null;
  }, []);

  const stop = useCallback(() => {
    cancel("countdown");
    cancel("overtime");
    cancel("alarm");
    toastRef.current = false;
    pausedRef.current = false;
    doneRef.current = false;
    setToastVisible(false);
    setPaused(false);
    setDone(false);
    setOvertime(0);
  }, [cancel]);

  useEffect(
    () => () => {
      for (const name of ["countdown", "overtime", "alarm"] as const) {
        const t = timers.current[name];
        if (t !== null) clearInterval(t);
      }
    },
    [],
  );

  const beginAlarmLoad = useCallback(() => {
    const ctx = audioContext();
    if (!ctx || alarm.current.buffer || alarm.current.loading || alarm.current.failed) return;
    alarm.current.loading = loadAlarm(ctx).then(
      (buffer) => {
        alarm.current = { buffer };
      },
      () => {
        alarm.current = { failed: true };
      },
    );
  }, [audioContext]);

  const playAlarm = useCallback(() => {
    if (!isQuickTimerAlarmSoundEnabled()) return;
    const ctx = audioContext();
    if (!ctx) return;
    if (alarm.current.buffer) playBuffer(ctx, alarm.current.buffer);
    else playBeep(ctx);
  }, [audioContext]);

  const sound = useCallback(
    (kind: "tick" | "click") => {
      if (!isQuickTimerOperationSoundEnabled()) return;
      const ctx = audioContext();
      if (ctx) (kind === "tick" ? playTick : playClick)(ctx);
    },
    [audioContext],
  );

  const timeUp = useCallback(
    (doneAt: number) => {
      cancel("countdown");
      doneRef.current = true;
      remainingRef.current = 0;
      setRemaining(0);
      setDone(true);
      setOvertime(0);
      playAlarm();
      timers.current.alarm = setInterval(playAlarm, ALARM_REPEAT_MS);
      timers.current.overtime = setInterval(() => {
        const seconds = Math.floor((Date.now() - doneAt) / 1000);
        if (seconds >= OVERTIME_LIMIT_S) stop();
        else setOvertime(seconds);
      }, TICK_MS);
    },
    [cancel, playAlarm, stop],
  );

  // Counts down against a wall-clock deadline, so slowed timers in a hidden window lose nothing.
  const run = useCallback(
    (fresh: boolean) => {
      audioContext();
      if (fresh && isQuickTimerAlarmSoundEnabled()) beginAlarmLoad();
      toastRef.current = true;
      pausedRef.current = false;
      doneRef.current = false;
      setToastVisible(true);
      setPaused(false);
      setDone(false);
      setOvertime(0);
      cancel("overtime");
      cancel("alarm");
      cancel("countdown");
      if (fresh) remainingRef.current = minutesRef.current * 60;
      setRemaining(remainingRef.current);
      const startedAt = Date.now();
      const deadline = startedAt + remainingRef.current * 1000;
      const doneAt = Math.max(deadline, startedAt + 1000);
      timers.current.countdown = setInterval(() => {
        const now = Date.now();
        if (now >= doneAt) {
          timeUp(doneAt);
          return;
        }
        const left = Math.max(0, Math.ceil((deadline - now) / 1000));
        if (left !== remainingRef.current) {
          remainingRef.current = left;
          setRemaining(left);
        }
      }, TICK_MS);
    },
    [audioContext, beginAlarmLoad, cancel, timeUp],
  );

  const start = useCallback(() => run(true), [run]);

  const pauseToggle = useCallback(() => {
    if (!toastRef.current || doneRef.current) return;
    if (pausedRef.current) {
      run(false);
      return;
    }
    cancel("countdown");
    pausedRef.current = true;
    setPaused(true);
  }, [cancel, run]);

  const setPresetMinutes = useCallback(
    (value: number, silent = false) => {
      const preset = presetDial(value, rotationAcc.current);
      minutesRef.current = preset.minutes;
      lastSnapped.current = preset.angle;
      rotationAcc.current = preset.rotation;
      setMinutes(preset.minutes);
      setAngle(preset.angle);
      setRotation(preset.rotation);
      if (!silent) sound("click");
    },
    [sound],
  );

  const onDialPointerDown = useCallback(
    (e: PointerEvent<Element>) => {
      try {
        e.currentTarget.setPointerCapture?.(e.pointerId);
      } catch {
        // capture is optional
      }
      audioContext();
      draggingRef.current = true;
      setDragging(true);
    },
    [audioContext],
  );

  const onDialPointerMove = useCallback(
    (e: PointerEvent<Element>) => {
      if (!draggingRef.current) return;
      const rect = e.currentTarget.getBoundingClientRect();
      const next = snapAngle(
        pointerAngle(e.clientX - (rect.left + rect.width / 2), e.clientY - (rect.top + rect.height / 2)),
      );
      if (next === lastSnapped.current) return;
      const delta = wrapDelta(lastSnapped.current, next);
      sound("tick");
      lastSnapped.current = next;
      rotationAcc.current += delta;
      minutesRef.current = minutesForAngle(next);
      setRotation(rotationAcc.current);
      setAngle(next);
      setMinutes(minutesRef.current);
    },
    [sound],
  );

  const onDialPointerUp = useCallback(() => {
    draggingRef.current = false;
    setDragging(false);
  }, []);

  const value = useMemo<QuickTimerValue>(
    () => ({
      currentTimerMinutes: minutes,
      dialRotation: rotation,
      progressArcD: progressArcD(angle),
      isDialDragging: dragging,
      toastVisible,
      timerPaused: paused,
      timerDone: done,
      toastTimeLabel: timerLabel(remaining, done, overtime),
      onDialPointerDown,
      onDialPointerMove,
      onDialPointerUp,
      setPresetMinutes,
      start,
      pauseToggle,
      stop,
    }),
    [
      minutes,
      rotation,
      angle,
      dragging,
      toastVisible,
      paused,
      done,
      remaining,
      overtime,
      onDialPointerDown,
      onDialPointerMove,
      onDialPointerUp,
      setPresetMinutes,
      start,
      pauseToggle,
      stop,
    ],
  );

  return <QuickTimerContext.Provider value={value}>{children}</QuickTimerContext.Provider>;
}
