import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";

export type ThemeChoice = "auto" | "light" | "dark";
export type EffectiveTheme = "light" | "dark";
export const THEME_STORAGE_KEY = "norvanta-theme";
const DARK_QUERY = "(prefers-color-scheme: dark)";

export interface ThemeValue {
  theme: ThemeChoice;
  effectiveTheme: EffectiveTheme;
  setTheme: (choice: ThemeChoice) => void;
}

const ThemeContext = createContext<ThemeValue | null>(null);

export function useTheme(): ThemeValue {
  return useContext(ThemeContext) ?? { theme: "auto", effectiveTheme: "light", setTheme: () => {} };
}

export function readStoredTheme(): ThemeChoice {
  try {
    const value = window.localStorage.getItem(THEME_STORAGE_KEY);
    return value === "light" || value === "dark" ? value : "auto";
  } catch {
    return "auto";
  }
}

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

function effectiveOf(choice: ThemeChoice): EffectiveTheme {
  if (choice !== "auto") return choice;
  return systemPrefersDark() ? "dark" : "light";
}

function writeAttribute(theme: EffectiveTheme): void {
  document.documentElement.setAttribute("data-theme", theme);
}

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setChoice] = useState<ThemeChoice>("auto");
  const [effectiveTheme, setEffective] = useState<EffectiveTheme>("light");

  useEffect(() => {
    const stored = readStoredTheme();
    setChoice(stored);
    const eff = effectiveOf(stored);
    setEffective(eff);
    writeAttribute(eff);
  }, []);

  useEffect(() => {
    if (theme !== "auto" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_QUERY);
    const onChange = () => {
      const eff = query.matches ? "dark" : "light";
      setEffective(eff);
      writeAttribute(eff);
    };
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, [theme]);

  const setTheme = useCallback((choice: ThemeChoice) => {
    setChoice(choice);
    try {
      window.localStorage.setItem(THEME_STORAGE_KEY, choice);
    } catch {
      // the choice still applies to this page
    }
    const eff = effectiveOf(choice);
    setEffective(eff);
    writeAttribute(eff);
  }, []);

  const value = useMemo(() => ({ theme, effectiveTheme, setTheme }), [theme, effectiveTheme, setTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
