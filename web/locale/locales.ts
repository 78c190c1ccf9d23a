// Locale words, normalisation, the locale cookie and the choice made before sign-in.

export const APP_LOCALES = ["en-US", "zh-CN", "fr-FR", "es-ES"] as const;
export type AppLocale = (typeof APP_LOCALES)[number];
export const DEFAULT_APP_LOCALE: AppLocale = "en-US";
export const DEFAULT_APP_TIME_ZONE = "Asia/Shanghai";

export const APP_LOCALE_COOKIE_NAME = "norvanta-ui-locale";
export const LOCALE_COOKIE_NAME = APP_LOCALE_COOKIE_NAME;
export const PRE_AUTH_LOCALE_STORAGE_KEY = "kelvra-app-web:pre-auth-locale:v1";
/** Set while the pre-sign-in choice is the system's language adopted on first use, not a pick. */
export const PRE_AUTH_LOCALE_ADOPTED_KEY = "kelvra-app-web:pre-auth-locale:adopted:v1";

const PREFIXES: ReadonlyArray<[string, AppLocale]> = [
  ["en", "en-US"],
  ["zh", "zh-CN"],
  ["fr", "fr-FR"],
  ["es", "es-ES"],
];

export function isAppLocale(value: unknown): value is AppLocale {
  return typeof value === "string" && (APP_LOCALES as readonly string[]).includes(value);
}

export function normalizeAppLocale(value: unknown): AppLocale {
  let text = value === null || value === undefined ? "" : String(value).trim();
  if (!text) return DEFAULT_APP_LOCALE;
  try {
    text = Intl.getCanonicalLocales(text)[0] ?? text;
  } catch {
    // keep the text as given
  }
  if (isAppLocale(text)) return text;
  const lower = text.toLowerCase();
  for (const [prefix, locale] of PREFIXES) if (lower.startsWith(prefix)) return locale;
  return DEFAULT_APP_LOCALE;
}

const MESSAGE_KEYS: Record<AppLocale, string> = { "en-US": "enUS", "zh-CN": "zhCN", "fr-FR": "frFR", "es-ES": "esES" };

export function getLocaleMessageKey(locale: AppLocale): string {
  return MESSAGE_KEYS[locale];
}

export function setAppLocaleCookie(locale: AppLocale): void {
  if (typeof document === "undefined") return;
  document.cookie = `${LOCALE_COOKIE_NAME}=${encodeURIComponent(locale)}; path=/; max-age=31536000; samesite=lax`;
}

export function getPreAuthLocaleSelection(): AppLocale | undefined {
  try {
    const value = window.localStorage.getItem(PRE_AUTH_LOCALE_STORAGE_KEY);
    return value ? normalizeAppLocale(value) : undefined;
  } catch {
    return undefined;
  }
}

export function persistPreAuthLocaleSelection(locale: AppLocale, { adopted = false } = {}): void {
  try {
    window.localStorage.setItem(PRE_AUTH_LOCALE_STORAGE_KEY, locale);
    if (adopted) window.localStorage.setItem(PRE_AUTH_LOCALE_ADOPTED_KEY, "1");
    else window.localStorage.removeItem(PRE_AUTH_LOCALE_ADOPTED_KEY);
  } catch {
    // storage unavailable: the cookie still carries the choice
  }
  setAppLocaleCookie(locale);
}

export function clearPreAuthLocaleSelection(): void {
  try {
    window.localStorage.removeItem(PRE_AUTH_LOCALE_STORAGE_KEY);
    window.localStorage.removeItem(PRE_AUTH_LOCALE_ADOPTED_KEY);
  } catch {
    // nothing to clear
  }
}

/** Whether the pre-sign-in choice was adopted from the system rather than picked by the person. */
export function isPreAuthLocaleAdopted(): boolean {
  try {
    return window.localStorage.getItem(PRE_AUTH_LOCALE_ADOPTED_KEY) === "1";
  } catch {
    return false;
  }
}
