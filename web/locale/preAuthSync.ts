// What happens to the language chosen before sign-in once someone is signed in.
import {
  clearPreAuthLocaleSelection,
  getPreAuthLocaleSelection,
  isPreAuthLocaleAdopted,
  normalizeAppLocale,
} from "./locales";

export interface PreAuthSyncDeps {
  getPreferences: () => Promise<{ ui_locale?: string | null }>;
  updatePreferences: (changes: { ui_locale: string; content_locale: string }) => Promise<unknown>;
  setLocale: (locale: string) => Promise<void>;
}

/**
 * A language the person picked before sign-in becomes their preference. A language only adopted
 * from the system never replaces the one stored in the account: the stored one is put in effect
 * instead (and the adopted one saved only when the account has none). The choice is cleared on
 * success and kept for the next attempt on failure (the promise then rejects).
 */
export async function syncPreAuthLocale(deps: PreAuthSyncDeps): Promise<void> {
  const choice = getPreAuthLocaleSelection();
  if (!choice) return;
  if (isPreAuthLocaleAdopted()) {
    const stored = (await deps.getPreferences())?.ui_locale;
    if (typeof stored === "string" && stored.trim()) {
      clearPreAuthLocaleSelection();
      await deps.setLocale(normalizeAppLocale(stored));
      return;
    }
  }
  await deps.updatePreferences({ ui_locale: choice, content_locale: choice });
  clearPreAuthLocaleSelection();
}
