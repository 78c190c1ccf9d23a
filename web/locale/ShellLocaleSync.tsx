import { useEffect } from "react";
import { invoke, native_runtime_available, os } from "@/native/bridge";
import { useAppLocaleController } from "./AppLocaleProvider";
import {
  getPreAuthLocaleSelection,
  LOCALE_COOKIE_NAME,
  normalizeAppLocale,
  persistPreAuthLocaleSelection,
  type AppLocale,
} from "./locales";

let adoptionStarted = false;

/** Test hook: a new page life. */
export function resetShellLocaleSyncForTests(): void {
  adoptionStarted = false;
}

export function hasLocaleCookie(cookieText: string): boolean {
  return cookieText.split(";").some((item) => item.trim().startsWith(`${LOCALE_COOKIE_NAME}=`));
}

async function systemLocale(): Promise<AppLocale | undefined> {
  if (native_runtime_available()) {
    try {
      const tag = await os.locale();
      if (tag && tag.trim()) return normalizeAppLocale(tag);
    } catch {
      // fall back to the browser's language
    }
  }
  if (typeof navigator === "undefined") return normalizeAppLocale(undefined);
  return navigator.language ? normalizeAppLocale(navigator.language) : undefined;
}

/**
 * Adopts the system's language once per page life when the visitor has made no choice yet, and
 * keeps the tray menu's language in step with the locale in effect.
 */
export function ShellLocaleSync() {
  const { locale, setLocale } = useAppLocaleController();

  useEffect(() => {
    if (adoptionStarted) return;
    adoptionStarted = true;
    let active = true;
    void (async () => {
      const cookieText = typeof document !== "undefined" ? document.cookie : "";
      const preAuth = getPreAuthLocaleSelection();
      const system = await systemLocale();
      if (hasLocaleCookie(cookieText) || preAuth || !system || !active) return;
      persistPreAuthLocaleSelection(system, { adopted: true });
      await setLocale(system).catch((err) => console.error("Failed to adopt the system language:", err));
    })();
    return () => {
      active = false;
    };
  }, [setLocale]);

  useEffect(() => {
    if (!native_runtime_available()) return;
    invoke("set_shell_locale", { locale: normalizeAppLocale(locale) }).catch(() => {});
  }, [locale]);

  return null;
}
