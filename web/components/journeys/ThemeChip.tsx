import { useTranslations } from "use-intl";
import clsx from "clsx";
import type { JourneyTheme } from "./journeyRules";

export const THEME_STYLES: Record<JourneyTheme, string> = {
  fitness: "bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-200",
  learning: "bg-sky-100 text-sky-800 dark:bg-sky-900/40 dark:text-sky-200",
  work: "bg-violet-100 text-violet-800 dark:bg-violet-900/40 dark:text-violet-200",
  life: "bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-200",
};

export function ThemeChip({ theme }: { theme: JourneyTheme }) {
  const t = useTranslations("JourneyDashboard");
  return (
    <span
      className={clsx("inline-flex rounded-full px-2.5 py-0.5 text-xs font-medium", THEME_STYLES[theme])}
      data-testid="journey-theme"
      data-theme={theme}
    >
      {t(`themes.${theme}`)}
    </span>
  );
}

// The unfilled part of a journey's progress bar.
export const JOURNEY_TRACK = "bg-stone-200 dark:bg-stone-800";

export const inputClass =
  "w-full rounded-xl border border-stone-200 bg-white px-3 py-2 text-sm text-stone-900 outline-none focus:border-amber-400 focus:ring-2 focus:ring-amber-200 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-100";
export const primaryButton =
  "inline-flex items-center justify-center rounded-xl bg-amber-500 px-4 py-2 text-sm font-semibold text-stone-950 shadow-sm hover:bg-amber-600 disabled:cursor-not-allowed disabled:opacity-50";
export const secondaryButton =
  "inline-flex items-center justify-center rounded-xl border border-stone-200 bg-white px-3 py-2 text-sm font-medium text-stone-700 hover:bg-stone-50 disabled:opacity-50 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-200";
export const cardClass =
  "rounded-3xl border border-amber-100 bg-white p-5 shadow-sm dark:border-stone-800 dark:bg-stone-900";
