// The full-screen celebration of one achievement, with 300 ms enter and exit phases.
import { useEffect, useRef, useState } from "react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { Sparkles, X } from "lucide-react";
import { DialogLayer } from "@/components/layer";
import type { Achievement } from "@/model/types";
import { accentOf, overlayTexts, unitKeyOf, type Accent } from "./rules";
import { achievementIdentity } from "./queue";

export const PHASE_MS = 300;

interface ShownItem {
  achievement: Achievement;
  mode: "new" | "replay";
  remaining: number;
  closing: boolean;
}

const ACCENT_STYLES: Record<Accent, { medal: string; glow: string; chip: string; button: string }> = {
  emerald: {
    medal: "from-emerald-300 to-emerald-500",
    glow: "bg-emerald-400/30",
    chip: "bg-emerald-50 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-200",
    button: "bg-emerald-700 hover:bg-emerald-800",
  },
  sky: {
    medal: "from-sky-300 to-sky-500",
    glow: "bg-sky-400/30",
    chip: "bg-sky-50 text-sky-800 dark:bg-sky-900/40 dark:text-sky-200",
    button: "bg-sky-700 hover:bg-sky-800",
  },
  amber: {
    medal: "from-amber-300 to-amber-500",
    glow: "bg-amber-400/30",
    chip: "bg-amber-50 text-amber-800 dark:bg-amber-900/40 dark:text-amber-200",
    button: "bg-amber-700 hover:bg-amber-800",
  },
  rose: {
    medal: "from-rose-300 to-rose-500",
    glow: "bg-rose-400/30",
    chip: "bg-rose-50 text-rose-800 dark:bg-rose-900/40 dark:text-rose-200",
    button: "bg-rose-700 hover:bg-rose-800",
  },
};

export function AchievementUnlockOverlay({
  achievement,
  mode = "new",
  open,
  remainingCount = 1,
  onClose,
}: {
  achievement: Achievement | null;
  mode?: "new" | "replay";
  open: boolean;
  remainingCount?: number;
  onClose: () => void;
}) {
  const t = useTranslations("AchievementUnlockOverlay");
  const [item, setItem] = useState<ShownItem | null>(null);
  const [phase, setPhase] = useState<"enter" | "exit" | "idle">("idle");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const itemRef = useRef(item);
  itemRef.current = item;

  useEffect(() => () => clearTimeout(timer.current), []);

  useEffect(() => {
    const current = itemRef.current;
    const later = (fn: () => void) => {
      clearTimeout(timer.current);
      timer.current = setTimeout(fn, PHASE_MS);
    };
    const enter = (a: Achievement) => {
      setItem({ achievement: a, mode, remaining: remainingCount, closing: false });
      setPhase("enter");
      later(() => setPhase("idle"));
    };
    if (!open || !achievement) {
      if (current && !current.closing) {
        setItem({ ...current, closing: true });
        later(() => {
          setItem(null);
          setPhase("idle");
        });
      }
      return;
    }
    if (!current) {
      enter(achievement);
      return;
    }
    if (!current.closing && achievementIdentity(current.achievement) === achievementIdentity(achievement)) {
      if (current.mode !== mode || current.remaining !== remainingCount)
        setItem({ ...current, mode, remaining: remainingCount });
      return;
    }
    setPhase("exit");
    later(() => enter(achievement));
  }, [achievement, mode, open, remainingCount]);

  if (!item) return null;
  const a = item.achievement;
  const texts = overlayTexts(item.mode, item.remaining);
  const accent = ACCENT_STYLES[accentOf(a.accent_color)];
  const unitKey = unitKeyOf(a.unit);
  // The unit in the form for the target ("5 days", "1 day").
  const unitLabel = unitKey ? t(`units.${unitKey}`, { count: a.target }) : (a.unit ?? "");
  const leaving = item.closing || phase === "exit";

  return (
    <DialogLayer
      layer="achievement"
      open
      onClose={onClose}
      label={a.title}
      closeOnBackdrop={false}
      overlayClassName={clsx(
        "fixed inset-0 z-[90] flex items-center justify-center bg-stone-950/60 p-4 backdrop-blur-sm transition-opacity duration-300",
        leaving ? "opacity-0" : "opacity-100",
      )}
      overlayTestId="achievement-overlay"
      overlayData={{ "data-phase": item.closing ? "closing" : phase }}
      // The glow is clipped at the sides only: the layer scrolls the card when the window is short.
      className={clsx(
        "relative w-full max-w-sm overflow-x-hidden rounded-[2rem] bg-white px-6 pb-6 pt-10 text-center shadow-2xl outline-none transition-transform duration-300 dark:bg-stone-900",
        phase === "enter" ? "scale-95" : leaving ? "scale-95" : "scale-100",
      )}
    >
      <div
        className={clsx(
          "pointer-events-none absolute -top-24 left-1/2 h-56 w-56 -translate-x-1/2 rounded-full blur-3xl",
          accent.glow,
        )}
      />
      <span className="absolute left-4 top-4 rounded-full bg-stone-900 px-2.5 py-0.5 text-[11px] font-semibold uppercase tracking-wide text-white dark:bg-white dark:text-stone-900">
        {t(texts.corner)}
      </span>
      <button
        type="button"
        aria-label={t("closeAria")}
        onClick={onClose}
        data-layer-action=""
        className="absolute right-3 top-3 rounded-full p-1.5 text-stone-600 hover:bg-stone-100 dark:hover:bg-stone-800"
      >
        <X className="h-5 w-5" />
      </button>
      <div
        className={clsx(
          "relative mx-auto flex h-24 w-24 items-center justify-center rounded-full bg-gradient-to-br text-5xl shadow-lg ring-8 ring-white dark:ring-stone-900",
          accent.medal,
        )}
      >
        <span aria-hidden>{a.icon}</span>
        <Sparkles className="absolute -right-2 -top-1 h-6 w-6 animate-pulse text-amber-400" />
      </div>
      <p className="relative mt-5 text-xs font-semibold uppercase tracking-[0.2em] text-stone-700 dark:text-stone-300">
        {t(texts.eyebrow)}
      </p>
      <h2
        className="relative mt-1 break-words text-2xl font-bold text-stone-900 dark:text-stone-50"
        data-testid="achievement-title"
      >
        {a.title}
      </h2>
      {a.description ? (
        <p className="relative mt-2 break-words text-sm text-stone-600 dark:text-stone-300">{a.description}</p>
      ) : null}
      {a.celebration_message ? (
        <p className="relative mt-2 break-words text-sm font-medium text-stone-800 dark:text-stone-100">
          {a.celebration_message}
        </p>
      ) : null}
      <div className="relative mt-4 flex flex-wrap justify-center gap-2 text-xs">
        <span className={clsx("rounded-full px-3 py-1", accent.chip)}>
          {t("chips.completed", { value: `${a.progress}/${a.target}${unitLabel}` })}
        </span>
        <span className={clsx("rounded-full px-3 py-1", accent.chip)}>
          {t("chips.target", { value: `${a.target}${unitLabel}` })}
        </span>
        <span className={clsx("rounded-full px-3 py-1", accent.chip)}>{t("chips.added")}</span>
      </div>
      <button
        type="button"
        onClick={onClose}
        disabled={phase === "exit" || item.closing}
        data-testid="achievement-main-button"
        data-layer-action=""
        className={clsx(
          "relative mt-6 w-full rounded-full py-3 text-sm font-semibold text-white shadow disabled:opacity-60",
          accent.button,
        )}
      >
        {t(texts.button)}
      </button>
      <p className="relative mt-3 text-xs text-stone-600 dark:text-stone-400">
        {texts.helper.count !== undefined ? t(texts.helper.key, { count: texts.helper.count }) : t(texts.helper.key)}
      </p>
    </DialogLayer>
  );
}
