import { useCallback, useRef, useEffect } from "react";
import { useAppLocaleController } from "./AppLocaleProvider";
import { normalizeAppLocale, persistPreAuthLocaleSelection } from "./locales";

/** Adopts the locale saved in the user's preferences, once per distinct stored value. */
export function useStoredLocaleSync(stored: string | null | undefined): void {
  const { locale, setLocale } = useAppLocaleController();
  const lastAdopted = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (!stored) return;
    const normalized = normalizeAppLocale(stored);
    if (normalized === lastAdopted.current) return;
    lastAdopted.current = normalized;
    if (normalized !== locale)
      setLocale(normalized).catch((err) => console.error("Failed to apply the stored language:", err));
  }, [stored, locale, setLocale]);
}

/** The language picker of the signed-out pages. */
export function usePreAuthLocaleSelection() {
  const { locale, isPending, setLocale } = useAppLocaleController();
  const choose = useCallback(
    async (value: string) => {
      const normalized = normalizeAppLocale(value);
      persistPreAuthLocaleSelection(normalized);
      await setLocale(normalized);
    },
    [setLocale],
  );
  return { locale, isPending, setLocale: choose };
}
