import { useEffect, useRef, useState } from "react";
import { Check, ChevronDown } from "lucide-react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { REMINDER_STYLES, shownReminderStyle } from "./settingsRules";
import { Button } from "@/components/ui/Button";

const WIDE_QUERY = 768;

function useWideWindow(): boolean {
  const [wide, setWide] = useState(() => typeof window === "undefined" || window.innerWidth >= WIDE_QUERY);
  useEffect(() => {
    const check = () => setWide(window.innerWidth >= WIDE_QUERY);
    check();
    window.addEventListener("resize", check);
    return () => window.removeEventListener("resize", check);
  }, []);
  return wide;
}

function StyleList({
  stored,
  onChoose,
  disabled,
}: {
  stored: string;
  onChoose: (v: string) => void;
  disabled: boolean;
}) {
  const t = useTranslations("Preferences");
  return (
    <ul role="listbox" className="space-y-1">
      {REMINDER_STYLES.map((style) => (
        <li key={style}>
          <button
            type="button"
            role="option"
            aria-selected={style === stored}
            disabled={disabled}
            onClick={() => onChoose(style)}
            data-testid={`reminder-style-${style}`}
            className={clsx(
              "flex w-full items-start gap-3 rounded-xl px-3 py-2.5 text-left hover:bg-amber-50 disabled:opacity-60 dark:hover:bg-stone-800",
              style === stored && "bg-amber-50 dark:bg-stone-800",
            )}
          >
            <span className="min-w-0 flex-1">
              <span className="block text-sm font-medium">{t(`reminderStyle.options.${style}.label`)}</span>
              <span className="block text-xs text-stone-500">{t(`reminderStyle.options.${style}.description`)}</span>
              <span className="mt-0.5 block text-xs text-amber-700 dark:text-amber-300">
                {t(`reminderStyle.options.${style}.cadence`)}
              </span>
            </span>
            {style === stored ? (
              <Check className="mt-0.5 h-4 w-4 shrink-0 text-amber-600" aria-hidden="true" />
            ) : (
              <span className="w-4" />
            )}
          </button>
        </li>
      ))}
    </ul>
  );
}

export function ReminderStylePicker({
  value,
  disabled,
  onChange,
}: {
  value: unknown;
  disabled: boolean;
  onChange: (v: string) => void;
}) {
  const t = useTranslations("Preferences");
  const wide = useWideWindow();
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLDivElement>(null);
  const stored = shownReminderStyle(value);
  // The button's name starts with the style it shows, then says what it chooses.
  const label = t(`reminderStyle.options.${stored}.label`);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && setOpen(false);
    const onDown = (e: MouseEvent) => {
      if (wide && anchor.current && !anchor.current.contains(e.target as Node)) setOpen(false);
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("mousedown", onDown);
    const previous = document.body.style.overflow;
    if (!wide) document.body.style.overflow = "hidden";
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("mousedown", onDown);
      document.body.style.overflow = previous;
    };
  }, [open, wide]);

  function choose(style: string) {
    setOpen(false);
    onChange(style);
  }

  return (
    <div ref={anchor} className="relative">
      <button
        type="button"
        disabled={disabled}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={t("reminderStyle.picker", { style: label })}
        onClick={() => setOpen((v) => !v)}
        data-testid="reminder-style-button"
        className="flex items-center gap-2 rounded-xl border border-stone-200 bg-white px-3 py-2 text-sm disabled:opacity-60 dark:border-stone-700 dark:bg-stone-900"
      >
        {label}
        <ChevronDown className="h-4 w-4" aria-hidden="true" />
      </button>
      {open && wide ? (
        <div className="absolute right-0 top-full z-40 mt-2 w-80 rounded-2xl border border-stone-100 bg-white p-2 shadow-xl dark:border-stone-700 dark:bg-stone-900">
          <p className="px-3 py-2 text-xs font-semibold uppercase tracking-wide text-stone-500">
            {t("reminderStyle.select")}
          </p>
          <StyleList stored={stored} onChoose={choose} disabled={disabled} />
        </div>
      ) : null}
      {open && !wide ? (
        <div
          className="fixed inset-0 z-50 flex items-end"
          role="dialog"
          aria-modal="true"
          aria-label={t("reminderStyle.sheetTitle")}
        >
          <div
            className="absolute inset-0 bg-black/40"
            onClick={() => setOpen(false)}
            data-testid="reminder-style-backdrop"
          />
          <div className="relative w-full space-y-3 rounded-t-3xl bg-white p-5 pb-[calc(env(safe-area-inset-bottom)+1.25rem)] dark:bg-stone-900">
            <div>
              <p className="text-base font-semibold">{t("reminderStyle.sheetTitle")}</p>
              <p className="text-sm text-stone-500">{t("reminderStyle.sheetDescription")}</p>
            </div>
            <StyleList stored={stored} onChoose={choose} disabled={disabled} />
            <Button type="button" onClick={() => setOpen(false)} className="w-full py-3 text-sm">
              {t("reminderStyle.done")}
            </Button>
          </div>
        </div>
      ) : null}
    </div>
  );
}
