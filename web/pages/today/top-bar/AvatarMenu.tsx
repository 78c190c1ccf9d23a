// The avatar with its menu: theme, language and the settings link.
import { useState } from "react";
import { useNavigate } from "react-router";
import { useLocale, useTranslations } from "use-intl";
import { Check, Loader2 } from "lucide-react";
import { MenuItem, MenuLabel, MenuLayer, MenuRadioGroup, MenuRadioItem, MenuSeparator } from "@/components/layer";
import clsx from "clsx";
import { useTheme, type ThemeChoice } from "@/lib/theme/ThemeProvider";
import { APP_LOCALES, getLocaleMessageKey, normalizeAppLocale, type AppLocale } from "@/locale/locales";
import { useResolvedProtectedMediaUrl } from "@/components/attachments/useResolvedProtectedMediaUrl";
import { DEFAULT_AVATAR_URL } from "./defaultAvatar";

const THEMES: ThemeChoice[] = ["auto", "light", "dark"];

/** The mark beside the chosen theme or language. */
function SelectedMark({ label }: { label: string }) {
  return (
    <span className="flex items-center gap-1 text-xs text-amber-800 dark:text-amber-300">
      <Check className="h-3.5 w-3.5" aria-hidden="true" />
      {label}
    </span>
  );
}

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

  const marked: AppLocale = uiLocale ? normalizeAppLocale(uiLocale) : normalizeAppLocale(locale);
  const themeValue =
    theme === "light" ? t("themeValue.light") : theme === "dark" ? t("themeValue.dark") : t("themeValue.auto");
  const item =
    "flex w-full cursor-default items-center justify-between gap-3 rounded-lg px-3 py-2 text-left text-sm text-stone-700 outline-none data-[disabled]:opacity-60 data-[highlighted]:bg-stone-100 dark:text-stone-200 dark:data-[highlighted]:bg-stone-800";
  const heading = "px-3 pb-1 pt-1.5 text-xs font-semibold uppercase tracking-wide text-stone-600 dark:text-stone-400";

  return (
    <MenuLayer
      layer="avatar-menu"
      open={open}
      onOpenChange={setOpen}
      label={t("avatarAlt")}
      testId="topbar-menu"
      className="z-40 w-64 rounded-2xl border border-stone-200 bg-white p-2 shadow-xl outline-none dark:border-stone-700 dark:bg-stone-900"
      trigger={
        <button
          type="button"
          data-testid="topbar-avatar"
          className="flex h-10 w-10 items-center justify-center overflow-hidden rounded-full border border-stone-200 bg-white shadow-sm dark:border-stone-700"
        >
          {src ? (
            <img src={src} alt={t("avatarAlt")} className="h-full w-full object-cover" onError={() => setBroken(src)} />
          ) : (
            <span className="px-1 text-[10px] text-stone-600">{t("avatarAlt")}</span>
          )}
        </button>
      }
    >
      <MenuLabel className={clsx(heading, "flex items-center justify-between")}>
        <span>{t("themeSection")}</span>
        <span className="normal-case tracking-normal">{themeValue}</span>
      </MenuLabel>
      <MenuRadioGroup value={theme} onValueChange={(v) => setTheme(v as ThemeChoice)}>
        {THEMES.map((choice) => (
          <MenuRadioItem key={choice} value={choice} className={item} onSelect={(e) => e.preventDefault()}>
            <span>{t(`themeOptions.${choice}`)}</span>
            {theme === choice ? <SelectedMark label={t("selected")} /> : null}
          </MenuRadioItem>
        ))}
      </MenuRadioGroup>
      <MenuSeparator className="my-1.5 border-t border-stone-100 dark:border-stone-800" />
      <MenuLabel className={heading}>{t("languageSection")}</MenuLabel>
      <MenuRadioGroup value={marked} onValueChange={(l) => onLocaleChange?.(l)}>
        {APP_LOCALES.map((l) => (
          <MenuRadioItem key={l} value={l} disabled={isLocaleUpdating} data-locale={l} className={item}>
            <span>{tLang(`options.${getLocaleMessageKey(l)}.label`)}</span>
            {isLocaleUpdating ? (
              <span className="flex items-center gap-1 text-xs text-stone-600 dark:text-stone-400">
                <Loader2 className="h-3 w-3 animate-spin" aria-hidden="true" />
                {tLang("saving")}
              </span>
            ) : marked === l ? (
              <SelectedMark label={t("selected")} />
            ) : null}
          </MenuRadioItem>
        ))}
      </MenuRadioGroup>
      <MenuSeparator className="my-1.5 border-t border-stone-100 dark:border-stone-800" />
      <MenuItem className={item} onSelect={() => navigate("/settings")}>
        {t("settings")}
      </MenuItem>
    </MenuLayer>
  );
}
