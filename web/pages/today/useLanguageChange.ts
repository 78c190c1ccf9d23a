// The language chosen in the top bar's menu: saved to the preferences, then the interface switches
// and confirms in the new language.
import { useCallback, useState } from "react";
import { useTranslations } from "use-intl";
import { settingsApi } from "@/api";
import { toast } from "@/components/toast/store";
import { loadTranslator } from "@/locale/catalogs";
import { useAppLocaleController } from "@/locale/AppLocaleProvider";
import { normalizeAppLocale } from "@/locale/locales";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

export function useLanguageChange(onStored: (uiLocale: string) => void) {
  const tSettings = useTranslations("SettingsPage");
  const { setLocale } = useAppLocaleController();
  const [updating, setUpdating] = useState(false);
  const { run: changeOnce } = useOneAtATime();

  const changeNow = useCallback(
    async (value: string) => {
      const locale = normalizeAppLocale(value);
      setUpdating(true);
      try {
        const reply = await settingsApi.updatePreferences({ ui_locale: locale, content_locale: locale });
        if (reply?.ui_locale) onStored(reply.ui_locale);
        const [t] = await Promise.all([loadTranslator(locale, "Language"), setLocale(locale)]);
        toast({ title: t("syncToastTitle"), description: t("syncToastDescription") });
      } catch (err) {
        console.error("Failed to update language preference:", err);
        toast({
          variant: "destructive",
          title: tSettings("updateErrorTitle"),
          description: tSettings("updateErrorDescription"),
        });
      } finally {
        setUpdating(false);
      }
    },
    [onStored, setLocale, tSettings],
  );
  // One save per choice of a language.
  const change = useCallback((value: string) => changeOnce(() => changeNow(value)), [changeOnce, changeNow]);
  return { changeLanguage: change, isLocaleUpdating: updating };
}
