import { useEffect, useRef, useState } from "react";
import clsx from "clsx";
import { Trophy } from "lucide-react";
import { useTranslations } from "use-intl";
import { TooltipLayer } from "@/components/layer";
import { isMilestoneSoundEnabled } from "@/api/runtimePreferences";
import { playFrom, type MilestoneSounds } from "./milestoneSounds";
import {
  BADGE_DELAY_MS,
  PULSE_MS,
  REWARD_AMOUNT,
  STREAK_COUNT,
  STREAK_INTERVAL_MS,
  dashLength,
  streakDuration,
  streakPath,
} from "./milestoneGeometry";

const BADGE = { x: 28, y: 28 };

function prefersReducedMotion(): boolean {
  try {
    return window.matchMedia("(prefers-reduced-motion: reduce)").matches;
  } catch {
    return false;
  }
}

function Streak({ d, onArrived }: { d: string; onArrived: () => void }) {
  const ref = useRef<SVGPathElement>(null);
  const arrived = useRef(onArrived);
  arrived.current = onArrived;
  useEffect(() => {
    const path = ref.current;
    if (!path || typeof path.animate !== "function" || typeof path.getTotalLength !== "function") {
      arrived.current();
      return;
    }
    const length = path.getTotalLength();
    const dash = dashLength(length);
    path.style.strokeDasharray = `${dash} ${length + dash}`;
    const animation = path.animate([{ strokeDashoffset: dash }, { strokeDashoffset: -length }], {
      duration: streakDuration(),
      easing: "cubic-bezier(0.4, 0, 0.2, 1)",
      fill: "forwards",
    });
    animation.onfinish = () => arrived.current();
    return () => animation.cancel();
  }, []);
  return (
    <path
      ref={ref}
      d={d}
      fill="none"
      stroke="url(#milestone-streak)"
      strokeWidth={4}
      strokeLinecap="round"
      filter="url(#milestone-glow)"
    />
  );
}

/** The badge and the streaks that run while the demo shows its success. */
export function Milestone({ sounds, width }: { sounds: MilestoneSounds; width: number }) {
  const t = useTranslations("Onboarding");
  const [badge, setBadge] = useState(false);
  const [streaks, setStreaks] = useState<{ id: number; d: string }[]>([]);
  const [arrived, setArrived] = useState(0);
  const [pulsing, setPulsing] = useState(false);
  const timers = useRef<number[]>([]);

  useEffect(() => {
    const reduced = prefersReducedMotion();
    const later = (fn: () => void, ms: number) => timers.current.push(window.setTimeout(fn, ms));
    later(() => {
      setBadge(true);
      for (let i = 0; i < STREAK_COUNT; i++) {
        later(() => {
          if (isMilestoneSoundEnabled()) playFrom(sounds.drop, 0.05);
          if (reduced) setArrived((n) => n + 1);
          else setStreaks((list) => [...list, { id: i, d: streakPath(width, BADGE) }]);
        }, i * STREAK_INTERVAL_MS);
      }
    }, BADGE_DELAY_MS);
    const pending = timers.current;
    return () => {
      for (const id of pending) window.clearTimeout(id);
      timers.current = [];
      setStreaks([]);
    };
  }, [sounds, width]);

  const complete = arrived >= STREAK_COUNT;
  useEffect(() => {
    if (!complete) return;
    if (isMilestoneSoundEnabled()) playFrom(sounds.fanfare, 0);
    setPulsing(true);
    const id = window.setTimeout(() => setPulsing(false), PULSE_MS);
    return () => window.clearTimeout(id);
  }, [complete, sounds]);

  return (
    <>
      <svg
        className="pointer-events-none absolute left-0 top-0 z-20 overflow-visible"
        width={width}
        height={1}
        aria-hidden="true"
        data-testid="milestone-streaks"
      >
        <defs>
          <linearGradient id="milestone-streak" x1="0" y1="0" x2="1" y2="1">
            <stop offset="0%" stopColor="#fde68a" />
            <stop offset="100%" stopColor="#f59e0b" />
          </linearGradient>
          <filter id="milestone-glow" x="-50%" y="-50%" width="200%" height="200%">
            <feGaussianBlur stdDeviation="3" result="blur" />
            <feMerge>
              <feMergeNode in="blur" />
              <feMergeNode in="SourceGraphic" />
            </feMerge>
          </filter>
        </defs>
        {streaks.map((s) => (
          <Streak key={s.id} d={s.d} onArrived={() => setArrived((n) => n + 1)} />
        ))}
      </svg>
      {badge ? (
        <div className="absolute left-2 top-2 z-30">
          <TooltipLayer
            side="bottom"
            align="start"
            testId="milestone-card"
            className="z-50 w-56 rounded-2xl bg-white p-3 text-left text-sm shadow-xl dark:bg-stone-800"
            trigger={
              <button
                type="button"
                data-testid="milestone-badge"
                aria-label={t("demo.milestone.title")}
                className={clsx(
                  "relative flex h-10 w-10 items-center justify-center rounded-full bg-gradient-to-br from-amber-300 to-amber-500 text-white shadow-lg",
                  pulsing && "animate-pulse ring-4 ring-amber-300/60",
                )}
              >
                <Trophy className="h-5 w-5" aria-hidden="true" />
                {complete ? (
                  <span
                    className="absolute -right-1 -top-1 flex h-5 min-w-5 items-center justify-center rounded-full bg-rose-500 px-1 text-[11px] font-bold"
                    data-testid="milestone-count"
                  >
                    1
                  </span>
                ) : null}
              </button>
            }
          >
            <p className="font-semibold">{t("demo.milestone.title")}</p>
            <p className="mt-1 text-stone-600 dark:text-stone-300">{t("demo.milestone.description")}</p>
            <p className="mt-2 font-medium text-amber-600">
              {t("demo.milestone.reward", { rewardAmount: REWARD_AMOUNT })}
            </p>
          </TooltipLayer>
        </div>
      ) : null}
    </>
  );
}
