// The language a page load starts in: the one the locale cookie carries (the person's last
// choice, the stored account language or an adopted system language), English without one.
import { readCookieFrom } from "@/api/cookies";
import { ENGLISH_MESSAGES, loadMessages, type Catalog } from "./catalogs";
import { DEFAULT_APP_LOCALE, LOCALE_COOKIE_NAME, normalizeAppLocale, type AppLocale } from "./locales";

export interface InitialLocale {
  locale: AppLocale;
  messages: Catalog;
}

/** The locale named by the cookie text, or none when the cookie is absent or empty. */
export function localeFromCookieText(cookieText: string): AppLocale | undefined {
  const value = readCookieFrom(cookieText, LOCALE_COOKIE_NAME);
  return value && value.trim() ? normalizeAppLocale(value) : undefined;
}

/**
 * The locale and merged catalog to render the first frame with. A catalog that fails to load
 * leaves the page in English (it still works, and a later choice may load it again).
 */
export async function resolveInitialLocale(cookieText: string): Promise<InitialLocale> {
  const locale = localeFromCookieText(cookieText) ?? DEFAULT_APP_LOCALE;
  if (locale === DEFAULT_APP_LOCALE) return { locale, messages: ENGLISH_MESSAGES };
  try {
    return { locale, messages: await loadMessages(locale) };
  } catch (error) {
    console.error("Failed to load the chosen language:", error);
    return { locale: DEFAULT_APP_LOCALE, messages: ENGLISH_MESSAGES };
  }
}
