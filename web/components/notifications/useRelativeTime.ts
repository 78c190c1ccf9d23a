import { useCallback } from "react";
import { useLocale, useTranslations } from "use-intl";
import { relativeTimeOf } from "./relativeTime";

export function useRelativeTime(): (createdAt: string) => string {
  const t = useTranslations("Notifications.relativeTime");
  const locale = useLocale();
  return useCallback(
    (createdAt: string) => relativeTimeOf(createdAt, Date.now(), (k, v) => t(k, v), locale),
    [t, locale],
  );
}
