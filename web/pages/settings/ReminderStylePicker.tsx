import { useEffect, useState } from "react";
import { Check, ChevronDown } from "lucide-react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { REMINDER_STYLES, shownReminderStyle } from "./settingsRules";
import { Button } from "@/components/ui/Button";
import { Listbox, ListboxOption } from "@/components/layer";
import { DialogLayer, PopoverLayer, layerTrigger } from "@/components/layer";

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
    <Listbox label={t("reminderStyle.select")} className="space-y-1">
      {REMINDER_STYLES.map((style) => (
        <ListboxOption
          key={style}
          selected={style === stored}
          disabled={disabled}
          onChoose={() => onChoose(style)}
          data-testid={`reminder-style-${style}`}
          className={clsx(
            "flex w-full cursor-pointer items-start gap-3 rounded-xl px-3 py-2.5 text-left outline-none hover:bg-amber-50 focus-visible:ring-2 focus-visible:ring-amber-400 aria-disabled:cursor-not-allowed aria-disabled:opacity-60 dark:hover:bg-stone-800",
            style === stored && "bg-amber-50 dark:bg-stone-800",
          )}
        >
          <span className="min-w-0 flex-1">
            <span className="block text-sm font-medium">{t(`reminderStyle.options.${style}.label`)}</span>
            <span className="block text-xs text-stone-600 dark:text-stone-400">
              {t(`reminderStyle.options.${style}.description`)}
            </span>
            <span className="mt-0.5 block text-xs text-amber-800 dark:text-amber-300">
              {t(`reminderStyle.options.${style}.cadence`)}
            </span>
          </span>
          {style === stored ? (
            <Check className="mt-0.5 h-4 w-4 shrink-0 text-amber-600" aria-hidden="true" />
          ) : (
            <span className="w-4" />
          )}
        </ListboxOption>
      ))}
    </Listbox>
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
  const stored = shownReminderStyle(value);
  // The button's name starts with the style it shows, then says what it chooses.
  const label = t(`reminderStyle.options.${stored}.label`);

  function choose(style: string) {
    setOpen(false);
    onChange(style);
  }

  // A pop-over beside the button in a wide window, a sheet from the foot of a narrow one.
  const button = (
    <button
      type="button"
      disabled={disabled}
      aria-haspopup="listbox"
      aria-expanded={open}
      aria-label={t("reminderStyle.picker", { style: label })}
      onClick={wide ? undefined : () => setOpen(true)}
      {...(wide ? {} : layerTrigger("reminder-style-sheet"))}
      data-testid="reminder-style-button"
      className="flex items-center gap-2 rounded-xl border border-stone-200 bg-white px-3 py-2 text-sm disabled:opacity-60 dark:border-stone-700 dark:bg-stone-900"
    >
      {label}
      <ChevronDown className="h-4 w-4" aria-hidden="true" />
    </button>
  );
  if (wide)
    return (
      <PopoverLayer
        layer="reminder-style"
        open={open}
        onOpenChange={setOpen}
        label={t("reminderStyle.select")}
        trigger={button}
        className="z-40 w-80 rounded-2xl border border-stone-100 bg-white p-2 shadow-xl outline-none dark:border-stone-700 dark:bg-stone-900"
      >
        <p className="px-3 py-2 text-xs font-semibold uppercase tracking-wide text-stone-600 dark:text-stone-400">
          {t("reminderStyle.select")}
        </p>
        <StyleList stored={stored} onChoose={choose} disabled={disabled} />
      </PopoverLayer>
    );
  return (
    <>
      {button}
      <DialogLayer
        layer="reminder-style-sheet"
        open={open}
        onClose={() => setOpen(false)}
        label={t("reminderStyle.sheetTitle")}
        overlayClassName="fixed inset-0 z-50 flex items-end bg-black/40"
        overlayTestId="reminder-style-backdrop"
        className="relative w-full space-y-3 rounded-t-3xl bg-white p-5 pb-[calc(env(safe-area-inset-bottom)+1.25rem)] outline-none dark:bg-stone-900"
      >
        <div>
          <p className="text-base font-semibold">{t("reminderStyle.sheetTitle")}</p>
          <p className="text-sm text-stone-600 dark:text-stone-400">{t("reminderStyle.sheetDescription")}</p>
        </div>
        <StyleList stored={stored} onChoose={choose} disabled={disabled} />
        <Button type="button" onClick={() => setOpen(false)} className="w-full py-3 text-sm" data-layer-action="">
          {t("reminderStyle.done")}
        </Button>
      </DialogLayer>
    </>
  );
}
