import { useEffect, useState } from "react";
import { settingsApi } from "@/api";
import { useStoredLocaleSync } from "@/locale/hooks";

/** Adopts the language saved in the user's preferences on a page that loads no preferences itself. */
export function useStoredLanguage(): void {
  const [stored, setStored] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    settingsApi
      .getPreferences()
      .then((p) => live && setStored(p.ui_locale ?? null))
      .catch((e) => console.error("Failed to load preferences:", e));
    return () => {
      live = false;
    };
  }, []);
  useStoredLocaleSync(stored);
}
