import clsx from "clsx";
import { Moon, Sun } from "lucide-react";
import { useTranslations } from "use-intl";
import { useTheme } from "@/lib/theme/ThemeProvider";
import { APP_LOCALES, getLocaleMessageKey, type AppLocale } from "./locales";

/**
 * The language buttons with the theme toggle below them, in the window's top right corner. A page
 * that wants them at two places of its keyboard order renders the `part`s one at a time: the same
 * look, each part where it stands in the page.
 */
export function PreAuthFloatingControls({
  locale,
  onLocaleChange,
  isLocalePending = false,
  part = "both",
}: {
  locale: AppLocale;
  onLocaleChange: (locale: AppLocale) => void;
  isLocalePending?: boolean;
  part?: "both" | "languages" | "theme";
}) {
  const t = useTranslations("Language");
  const { effectiveTheme, setTheme } = useTheme();
  const dark = effectiveTheme === "dark";
  const languages = (
    <div
      className="flex gap-1 rounded-full bg-white/70 p-1 shadow dark:bg-stone-900/70"
      data-testid="pre-auth-languages"
    >
      {APP_LOCALES.map((l) => (
        <button
          key={l}
          type="button"
          disabled={isLocalePending}
          onClick={() => onLocaleChange(l)}
          aria-pressed={l === locale}
          className={clsx(
            "rounded-full px-2.5 py-1 text-xs font-medium",
            l === locale ? "bg-amber-500 text-stone-950" : "text-stone-700 dark:text-stone-300",
          )}
        >
          {t(`options.${getLocaleMessageKey(l)}.shortLabel`)}
        </button>
      ))}
    </div>
  );
  const theme = (
    <button
      id="theme-toggle"
      type="button"
      aria-label={dark ? "Switch to light theme" : "Switch to dark theme"}
      aria-pressed={dark}
      onClick={() => setTheme(dark ? "light" : "dark")}
      className="rounded-full bg-white/70 p-2 shadow dark:bg-stone-900/70"
    >
      {dark ? <Sun className="h-4 w-4" /> : <Moon className="h-4 w-4" />}
    </button>
  );
  if (part === "languages") return <div className="fixed right-4 top-4 z-30">{languages}</div>;
  // Below the language row (its height, 2rem, and the gap, 0.5rem).
  if (part === "theme") return <div className="fixed right-4 top-14 z-30">{theme}</div>;
  return (
    <div className="fixed right-4 top-4 z-30 flex flex-col items-end gap-2">
      {languages}
      {theme}
    </div>
  );
}
