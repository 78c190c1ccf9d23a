// The schedule chip: a popover with a one-day calendar in the interface language and a time field.
import { useEffect, useRef, useState } from "react";
import { DayPicker } from "react-day-picker";
import "react-day-picker/style.css";
import { CalendarClock } from "lucide-react";
import { useLocale, useTranslations } from "use-intl";
import { PopoverLayer } from "@/components/layer";
import { formatLocalizedDateTime, getDateFnsLocale } from "@/locale/format";
import { combineDayAndTime, timeTextOf } from "./schedule";
import { chipClass } from "./chips";

// A day's name that starts with the number the button shows, then the full date.
function dayButtonName(date: Date, locale: string): string {
  const full = formatLocalizedDateTime(date, locale, {
    weekday: "long",
    year: "numeric",
    month: "long",
    day: "numeric",
  });
  return `${date.getDate()}, ${full}`;
}

export function SchedulePicker({
  scheduledAt,
  onSave,
}: {
  scheduledAt: string | null | undefined;
  onSave: (iso: string) => void;
}) {
  const t = useTranslations("TaskDecompose");
  const locale = useLocale();
  const [open, setOpen] = useState(false);
  const [time, setTime] = useState(() => timeTextOf(scheduledAt));
  const timeRef = useRef<HTMLInputElement>(null);
  useEffect(() => setTime(timeTextOf(scheduledAt)), [scheduledAt]);
  const day = scheduledAt && Number.isFinite(new Date(scheduledAt).getTime()) ? new Date(scheduledAt) : undefined;
  const label = day
    ? formatLocalizedDateTime(day, locale, { month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit" })
    : t("schedule.setTime");

  return (
    <PopoverLayer
      open={open}
      onOpenChange={setOpen}
      layer="schedule-picker"
      label={t("schedule.title")}
      align="start"
      sideOffset={6}
      className="z-50 rounded-2xl border border-stone-200 bg-white p-3 shadow-xl dark:border-stone-700 dark:bg-stone-900"
      testId="task-schedule-popover"
      trigger={
        <button type="button" className={chipClass} data-testid="task-schedule">
          <CalendarClock className="h-3.5 w-3.5" aria-hidden />
          {label}
        </button>
      }
    >
      <DayPicker
        mode="single"
        autoFocus
        showOutsideDays
        locale={getDateFnsLocale(locale)}
        labels={{ labelDayButton: (date) => dayButtonName(date, locale) }}
        selected={day}
        defaultMonth={day}
        onSelect={(picked) => {
          if (picked) onSave(combineDayAndTime(picked, time));
        }}
      />
      <label className="mt-2 flex items-center justify-between gap-3 border-t border-stone-100 pt-3 text-sm dark:border-stone-800">
        <span className="flex items-center gap-2">
          <span
            onClick={() => {
              timeRef.current?.focus();
              try {
                timeRef.current?.showPicker?.();
              } catch {
                // Not every engine opens a picker for a time field.
              }
            }}
          >
            <CalendarClock className="h-4 w-4 text-stone-400" aria-hidden />
          </span>
          {t("schedule.time")}
        </span>
        <input
          ref={timeRef}
          type="time"
          step={60}
          value={time}
          onChange={(e) => {
            setTime(e.target.value);
            onSave(combineDayAndTime(day ?? new Date(), e.target.value));
          }}
          className="rounded-lg border border-stone-200 px-2 py-1 dark:border-stone-700 dark:bg-stone-800"
          data-testid="task-schedule-time"
        />
      </label>
    </PopoverLayer>
  );
}
