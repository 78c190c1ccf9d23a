import { useEffect, useState, type ReactNode } from "react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { Select } from "@/components/layer";
import { APP_LOCALES, getLocaleMessageKey, normalizeAppLocale } from "@/locale/locales";
import type { UserPreferences } from "@/model/types";
import { ReminderStylePicker } from "./ReminderStylePicker";
import { Switch } from "@/components/ui/Switch";
import { FOCUS_DURATIONS, TIME_ESTIMATIONS, TODAY_ENTRY_VIEWS } from "./settingsRules";
import { Radio, RadioGroup } from "@/components/ui/RadioGroup";

function Row({
  title,
  description,
  control,
  wrap,
}: {
  title: string;
  description: string;
  control: ReactNode;
  wrap?: boolean;
}) {
  return (
    <div className={clsx("flex gap-3 py-4", wrap ? "flex-col sm:flex-row sm:items-center" : "items-center")}>
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium">{title}</p>
        <p className="text-xs text-stone-500">{description}</p>
      </div>
      <div className="shrink-0">{control}</div>
    </div>
  );
}

function Choices<T extends string>({
  values,
  current,
  label,
  disabled,
  onChange,
  testId,
  groupLabel,
}: {
  groupLabel: string;
  values: readonly T[];
  current: unknown;
  label: (v: T) => string;
  disabled: boolean;
  onChange: (v: T) => void;
  testId: string;
}) {
  // A choice made while the last one is saved is kept, and saved when that is done.
  const [pending, setPending] = useState<T | null>(null);
  useEffect(() => {
    if (disabled || pending === null) return;
    setPending(null);
    if (pending !== current) onChange(pending);
  }, [disabled, pending, current, onChange]);
  const shown = pending ?? current;
  return (
    <RadioGroup
      label={groupLabel}
      aria-busy={disabled || undefined}
      className="inline-flex rounded-xl bg-stone-100 p-1 dark:bg-stone-800"
    >
      {values.map((v, i) => (
        <Radio
          key={v}
          checked={shown === v}
          tabStop={shown === v || (i === 0 && !values.includes(shown as T))}
          // Kept focusable while a change is saved, so the focus stays on the radio just chosen.
          aria-disabled={disabled || undefined}
          onClick={() => {
            if (disabled) setPending(v);
            else if (current !== v) onChange(v);
          }}
          data-testid={`${testId}-${v}`}
          className={clsx(
            "rounded-lg px-3 py-1.5 text-xs font-medium aria-disabled:cursor-not-allowed aria-disabled:opacity-60",
            shown === v
              ? "bg-white text-amber-700 shadow dark:bg-stone-700 dark:text-amber-200"
              : "text-stone-600 dark:text-stone-300",
          )}
        >
          {label(v)}
        </Radio>
      ))}
    </RadioGroup>
  );
}

export function KELVRAPreferencesSection({
  settings,
  updating,
  onLanguage,
  onChange,
}: {
  settings: UserPreferences;
  updating: boolean;
  onLanguage: (locale: string) => void;
  onChange: (changes: Partial<UserPreferences>) => void;
}) {
  const t = useTranslations("Preferences");
  const tLang = useTranslations("Language");
  const locale = normalizeAppLocale(settings.ui_locale);
  return (
    <section
      className="rounded-3xl bg-white/80 px-5 py-2 shadow-sm dark:bg-stone-900/80"
      data-testid="preferences-section"
    >
      <h2 className="pt-3 text-base font-semibold">{t("sectionTitle")}</h2>
      <div className="divide-y divide-stone-100 dark:divide-stone-800">
        <Row
          title={t("language.title")}
          description={t("language.description")}
          control={
            <Select
              layer="language-select"
              label={t("language.title")}
              value={locale}
              disabled={updating}
              onValueChange={onLanguage}
              options={APP_LOCALES.map((l) => ({
                value: l,
                label: tLang(`options.${getLocaleMessageKey(l)}.label`),
                testId: `language-option-${l}`,
              }))}
              className="w-40"
              testId="language-select"
            />
          }
        />
        <Row
          title={t("reminderStyle.title")}
          description={t("reminderStyle.description")}
          control={
            <ReminderStylePicker
              value={settings.reminder_style}
              disabled={updating}
              onChange={(v) => onChange({ reminder_style: v })}
            />
          }
        />
        <Row
          wrap
          title={t("timeEstimation.title")}
          description={t("timeEstimation.description")}
          control={
            <Choices
              groupLabel={t("timeEstimation.title")}
              values={TIME_ESTIMATIONS}
              current={settings.time_estimation_preference}
              label={(v) => t(`timeEstimation.options.${v}`)}
              disabled={updating}
              onChange={(v) => onChange({ time_estimation_preference: v })}
              testId="time-estimation"
            />
          }
        />
        <Row
          wrap
          title={t("todayEntry.title")}
          description={t("todayEntry.description")}
          control={
            <Choices
              groupLabel={t("todayEntry.title")}
              values={TODAY_ENTRY_VIEWS}
              current={settings.today_entry_view_preference}
              label={(v) => t(`todayEntry.options.${v}`)}
              disabled={updating}
              onChange={(v) => onChange({ today_entry_view_preference: v })}
              testId="today-entry"
            />
          }
        />
        <Row
          title={t("notification.title")}
          description={t("notification.description")}
          control={
            <Switch
              checked={settings.notification_enabled === true}
              saving={updating}
              label={t("notification.title")}
              onChange={(v) => onChange({ notification_enabled: v })}
              testId="notification-switch"
            />
          }
        />
        <div className="py-4">
          <p className="text-sm font-medium">{t("sound.title")}</p>
          <p className="text-xs text-stone-500">{t("sound.description")}</p>
          <div className="mt-2 space-y-1 border-l-2 border-amber-100 pl-3 dark:border-stone-700">
            <Row
              title={t("sound.operationTitle")}
              description={t("sound.operationDescription")}
              control={
                <Switch
                  checked={settings.sound_quick_timer_operation_enabled === true}
                  saving={updating}
                  label={t("sound.operationTitle")}
                  onChange={(v) => onChange({ sound_quick_timer_operation_enabled: v })}
                  testId="sound-operation-switch"
                />
              }
            />
            <Row
              title={t("sound.alarmTitle")}
              description={t("sound.alarmDescription")}
              control={
                <Switch
                  checked={settings.sound_quick_timer_alarm_enabled === true}
                  saving={updating}
                  label={t("sound.alarmTitle")}
                  onChange={(v) => onChange({ sound_quick_timer_alarm_enabled: v })}
                  testId="sound-alarm-switch"
                />
              }
            />
            <Row
              title={t("sound.milestoneTitle")}
              description={t("sound.milestoneDescription")}
              control={
                <Switch
                  checked={settings.sound_milestone_enabled === true}
                  saving={updating}
                  label={t("sound.milestoneTitle")}
                  onChange={(v) => onChange({ sound_milestone_enabled: v })}
                  testId="sound-milestone-switch"
                />
              }
            />
          </div>
        </div>
        <Row
          title={t("focusDuration.title")}
          description={t("focusDuration.description")}
          control={
            <Select
              layer="focus-duration-select"
              label={t("focusDuration.title")}
              value={String(settings.focus_duration_minutes ?? "")}
              disabled={updating}
              onValueChange={(v) => onChange({ focus_duration_minutes: Number(v) })}
              options={FOCUS_DURATIONS.map((m) => ({ value: String(m), label: `${m} ${t("focusDuration.suffix")}` }))}
              className="w-28"
              testId="focus-duration-select"
            />
          }
        />
      </div>
    </section>
  );
}
