// The dial that sets the quick timer, with presets and the start button.
import type { KeyboardEvent } from "react";
import { useTranslations } from "use-intl";
import clsx from "clsx";
import { useQuickTimer } from "./QuickTimerProvider";
import { Button } from "@/components/ui/Button";
import { MAX_MINUTES } from "./dialMath";

const PRESETS = [5, 10, 30, 60] as const;
const TICKS = Array.from({ length: 60 }, (_, i) => i);

/** The minutes a key sets the dial to from `minutes`, or null for a key the dial leaves alone. */
export function dialKeyMinutes(key: string, minutes: number): number | null {
  const steps: Record<string, number> = {
    ArrowUp: 1,
    ArrowRight: 1,
    ArrowDown: -1,
    ArrowLeft: -1,
    PageUp: 5,
    PageDown: -5,
  };
  if (key === "Home") return 0;
  if (key === "End") return MAX_MINUTES;
  if (!(key in steps)) return null;
  return Math.min(MAX_MINUTES, Math.max(0, minutes + steps[key]));
}

export function QuickTimerPanel({ onCancel, onStarted }: { onCancel?: () => void; onStarted?: () => void }) {
  const t = useTranslations("QuickTimer");
  const timer = useQuickTimer();
  const onDialKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const next = dialKeyMinutes(e.key, timer.currentTimerMinutes);
    if (next === null) return;
    e.preventDefault();
    if (next !== timer.currentTimerMinutes) timer.setPresetMinutes(next);
  };
  return (
    <div className="flex flex-col items-center gap-4 py-2" data-testid="quick-timer-panel">
      <div className="flex items-baseline gap-1 text-stone-800 dark:text-stone-100">
        <span id="timerValue" className="text-4xl font-semibold tabular-nums">
          {timer.currentTimerMinutes}
        </span>
        <span className="text-sm text-stone-500">{t("unit.minutesShort")}</span>
      </div>
      <div
        id="dial"
        role="slider"
        aria-label={t("dialAriaLabel")}
        aria-valuetext={t("presetLabel", { minutes: timer.currentTimerMinutes })}
        aria-valuemin={0}
        aria-valuemax={MAX_MINUTES}
        aria-valuenow={timer.currentTimerMinutes}
        aria-orientation="horizontal"
        tabIndex={0}
        onKeyDown={onDialKey}
        className="relative h-56 w-56 touch-none select-none rounded-full bg-amber-50 shadow-inner outline-none focus-visible:ring-4 focus-visible:ring-amber-300 dark:bg-stone-800"
        onPointerDown={timer.onDialPointerDown}
        onPointerMove={timer.onDialPointerMove}
        onPointerUp={timer.onDialPointerUp}
        onPointerCancel={timer.onDialPointerUp}
      >
        <svg viewBox="0 0 100 100" className="absolute inset-0 h-full w-full">
          <g transform="rotate(-90 50 50)">
            <path id="progressArc" d={timer.progressArcD} className="fill-amber-300/70 dark:fill-amber-500/50" />
          </g>
          {TICKS.map((i) => (
            <line
              key={i}
              x1="50"
              y1={i % 5 === 0 ? 3 : 4.5}
              x2="50"
              y2="8"
              transform={`rotate(${i * 6} 50 50)`}
              className={i % 5 === 0 ? "stroke-stone-500" : "stroke-stone-300"}
              strokeWidth={i % 5 === 0 ? 0.9 : 0.5}
            />
          ))}
        </svg>
        <div
          className={clsx(
            "absolute inset-0",
            timer.isDialDragging ? "" : "transition-transform duration-[400ms] ease-out",
          )}
          style={{ transform: `rotate(${timer.dialRotation}deg)` }}
          aria-hidden="true"
        >
          <span className="absolute left-1/2 top-[6%] h-[44%] w-1 -translate-x-1/2 rounded-full bg-amber-600" />
          <span className="absolute left-1/2 top-[3%] h-4 w-4 -translate-x-1/2 rounded-full border-2 border-white bg-amber-600 shadow" />
        </div>
        <span
          className="absolute left-1/2 top-1/2 h-3 w-3 -translate-x-1/2 -translate-y-1/2 rounded-full bg-amber-700"
          aria-hidden="true"
        />
      </div>
      <div className="flex flex-wrap justify-center gap-2">
        {PRESETS.map((m) => (
          <button
            key={m}
            type="button"
            onClick={() => timer.setPresetMinutes(m)}
            className={clsx(
              "rounded-full border px-3 py-1 text-sm",
              timer.currentTimerMinutes === m
                ? "border-amber-500 bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-200"
                : "border-stone-200 text-stone-600 dark:border-stone-700 dark:text-stone-300",
            )}
          >
            {t("presetLabel", { minutes: m })}
          </button>
        ))}
      </div>
      <div className="flex w-full flex-wrap justify-center gap-3">
        <button
          type="button"
          onClick={() => onCancel?.()}
          className="min-w-[7rem] rounded-lg border border-stone-200 px-4 py-2 text-sm text-stone-700 dark:border-stone-700 dark:text-stone-200"
        >
          {t("actions.cancel")}
        </button>
        <Button
          type="button"
          data-testid="quick-timer-start"
          onClick={() => {
            timer.start();
            onStarted?.();
          }}
          shape="square"
          className="min-w-[7rem] px-4 py-2 text-sm"
        >
          {t("actions.startCountdown")}
        </Button>
      </div>
    </div>
  );
}
