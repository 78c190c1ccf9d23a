// The avatar with its menu: theme, language and the settings link.
import { useCallback, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useLocale, useTranslations } from "use-intl";
import { Check, Loader2 } from "lucide-react";
import { useCloseOnOutsidePress } from "@/components/popover/useCloseOnOutsidePress";
import clsx from "clsx";
import { useTheme, type ThemeChoice } from "@/lib/theme/ThemeProvider";
import { APP_LOCALES, getLocaleMessageKey, normalizeAppLocale, type AppLocale } from "@/locale/locales";
import { useResolvedProtectedMediaUrl } from "@/components/attachments/useResolvedProtectedMediaUrl";
import { DEFAULT_AVATAR_URL } from "./defaultAvatar";

const THEMES: ThemeChoice[] = ["auto", "light", "dark"];

export function AvatarMenu({
  avatarUrl,
  uiLocale,
  onLocaleChange,
  isLocaleUpdating,
}: {
  avatarUrl?: string | null;
  uiLocale?: string;
  onLocaleChange?: (locale: string) => void;
  isLocaleUpdating: boolean;
}) {
  const t = useTranslations("Topbar");
  const tLang = useTranslations("Language");
  const navigate = useNavigate();
  const locale = useLocale();
  const { theme, setTheme } = useTheme();
  const [open, setOpen] = useState(false);
  const resolved = useResolvedProtectedMediaUrl(avatarUrl, {
    fallbackUrl: DEFAULT_AVATAR_URL,
    errorMessage: "Failed to resolve topbar avatar:",
  });
  const [broken, setBroken] = useState<string | undefined>();
  const src = resolved && resolved === broken ? DEFAULT_AVATAR_URL : resolved;
  const rootRef = useRef<HTMLDivElement>(null);

  const close = useCallback(() => setOpen(false), []);
  useCloseOnOutsidePress(open, rootRef, close);

  const marked: AppLocale = uiLocale ? normalizeAppLocale(uiLocale) : normalizeAppLocale(locale);
  const themeValue =
    theme === "light" ? t("themeValue.light") : theme === "dark" ? t("themeValue.dark") : t("themeValue.auto");
  const item =
    "flex w-full items-center justify-between gap-3 rounded-lg px-3 py-2 text-left text-sm text-stone-700 hover:bg-stone-100 disabled:opacity-60 dark:text-stone-200 dark:hover:bg-stone-800";

  return (
    <div ref={rootRef} className="relative">
      <button
        type="button"
        data-testid="topbar-avatar"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((v) => !v)}
        className="flex h-10 w-10 items-center justify-center overflow-hidden rounded-full border border-stone-200 bg-white shadow-sm dark:border-stone-700"
      >
        {src ? (
          <img src={src} alt={t("avatarAlt")} className="h-full w-full object-cover" onError={() => setBroken(src)} />
        ) : (
          <span className="px-1 text-[10px] text-stone-500">{t("avatarAlt")}</span>
        )}
      </button>
      {open ? (
        <div
          role="menu"
          data-testid="topbar-menu"
          className="absolute right-0 top-12 z-40 w-64 rounded-2xl border border-stone-200 bg-white p-2 shadow-xl dark:border-stone-700 dark:bg-stone-900"
        >
          <div className="flex items-center justify-between px-3 pb-1 pt-1.5 text-xs font-semibold uppercase tracking-wide text-stone-400">
            <span>{t("themeSection")}</span>
            <span className="normal-case tracking-normal">{themeValue}</span>
          </div>
          {THEMES.map((choice) => (
            <button
              key={choice}
              type="button"
              role="menuitemradio"
              aria-checked={theme === choice}
              className={item}
              onClick={() => setTheme(choice)}
            >
              <span>{t(`themeOptions.${choice}`)}</span>
              {theme === choice ? (
                <span className="flex items-center gap-1 text-xs text-amber-700 dark:text-amber-300">
                  <Check className="h-3.5 w-3.5" />
                  {t("selected")}
                </span>
              ) : null}
            </button>
          ))}
          <div className="my-1.5 border-t border-stone-100 dark:border-stone-800" />
          <div className="px-3 pb-1 pt-1.5 text-xs font-semibold uppercase tracking-wide text-stone-400">
            {t("languageSection")}
          </div>
          {APP_LOCALES.map((l) => (
            <button
              key={l}
              type="button"
              role="menuitemradio"
              aria-checked={marked === l}
              disabled={isLocaleUpdating}
              data-locale={l}
              className={item}
              onClick={() => {
                setOpen(false);
                onLocaleChange?.(l);
              }}
            >
              <span>{tLang(`options.${getLocaleMessageKey(l)}.label`)}</span>
              {isLocaleUpdating ? (
                <span className="flex items-center gap-1 text-xs text-stone-400">
                  <Loader2 className="h-3 w-3 animate-spin" />
                  {tLang("saving")}
                </span>
              ) : marked === l ? (
                <span className={clsx("flex items-center gap-1 text-xs text-amber-700 dark:text-amber-300")}>
                  <Check className="h-3.5 w-3.5" />
                  {t("selected")}
                </span>
              ) : null}
            </button>
          ))}
          <div className="my-1.5 border-t border-stone-100 dark:border-stone-800" />
          <button
            type="button"
            role="menuitem"
            className={item}
            onClick={() => {
              setOpen(false);
              navigate("/settings");
            }}
          >
            {t("settings")}
          </button>
        </div>
      ) : null}
    </div>
  );
}
