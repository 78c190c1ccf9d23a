import { useEffect, useMemo, useState } from "react";
import { useJournaledField } from "@/lib/saving/useJournaledField";
import { journalDrop } from "@/lib/saving/journal";
import { journalKeys } from "@/lib/saving/journalRules";
import { JournalConflict } from "@/components/journal/JournalConflict";
import { Loader2 } from "lucide-react";
import { Radio, RadioGroup } from "@/components/ui/RadioGroup";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import type { AssistantPersonalization } from "@/model/types";
import {
  ACTION_TENDENCIES,
  canResetBackground,
  fieldsOf,
  missingFieldLabel,
  personalizationChanged,
  personalizationPayload,
  type PersonalizationFields,
} from "./settingsRules";
import { Button } from "@/components/ui/Button";
import { Tab, TabList, TabPanel, tabIds } from "@/components/ui/Tabs";

type Tab = "profile" | "personality" | "background";
const TABS: Tab[] = ["profile", "personality", "background"];
const fieldClass =
  "w-full rounded-xl border border-stone-200 bg-white px-4 py-2.5 text-sm outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 disabled:opacity-60 dark:border-stone-700 dark:bg-stone-900";

// The one panel the tabs show.
const PANEL = "assistant-personalization-panel";

export function AssistantPersonalizationSection({
  record,
  onSave,
  saving,
}: {
  record: AssistantPersonalization;
  onSave: (changes: Partial<AssistantPersonalization>, reset: boolean) => void;
  saving: boolean;
}) {
  const t = useTranslations("AssistantPersonalization");
  const [fields, setFields] = useState<PersonalizationFields>(() => fieldsOf(record));
  const [tab, setTab] = useState<Tab>("profile");

  // The fields start again from the record whenever one of its editable values changes.
  useEffect(() => {
    setFields(fieldsOf(record));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new record object with the same values keeps the edits
  }, [
    record.assistant_name,
    record.assistant_personality,
    record.action_tendency,
    record.preferred_user_address,
    record.user_background,
  ]);

  // What is typed is in the journal until the service holds it (the fields then equal the record);
  // found as the page opens, it is sent again, or offered beside the service's newer record.
  const served = useMemo(
    () => fieldsOf(record),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- by the editable values, as above
    [
      record.assistant_name,
      record.assistant_personality,
      record.action_tendency,
      record.preferred_user_address,
      record.user_background,
    ],
  );
  const [conflict, setConflict] = useState(false);
  useJournaledField<PersonalizationFields>(journalKeys.personalization(), fields, served, (entry, replay) => {
    if (!entry.value || typeof entry.value !== "object") return;
    setFields(entry.value);
    if (replay === "conflict") setConflict(true);
    else onSave(personalizationPayload(entry.value), false);
  });

  const missing = record.missing_core_fields ?? [];
  const changed = personalizationChanged(fields, record);
  const set = (key: keyof PersonalizationFields) => (value: string) => setFields((f) => ({ ...f, [key]: value }));
  const dot = (tabName: Tab) =>
    (tabName === "profile" && (missing.includes("assistant_name") || missing.includes("preferred_user_address"))) ||
    (tabName === "personality" && (missing.includes("assistant_personality") || missing.includes("action_tendency")));

  return (
    <section
      className="space-y-4 rounded-3xl bg-white/80 p-5 shadow-sm dark:bg-stone-900/80"
      data-testid="personalization-section"
    >
      {conflict ? (
        <JournalConflict
          testId="personalization-conflict"
          onKeepMine={() => {
            setConflict(false);
            onSave(personalizationPayload(fields), false);
          }}
          onUseLatest={() => {
            setConflict(false);
            setFields(served);
            void journalDrop(journalKeys.personalization());
          }}
        />
      ) : null}
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-base font-semibold">{t("sectionTitle")}</h2>
        <span
          className={clsx(
            "rounded-full px-2.5 py-0.5 text-xs font-medium",
            record.setup_completed
              ? "bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-200"
              : "bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-200",
          )}
        >
          {record.setup_completed ? t("setupComplete") : t("setupIncomplete", { count: missing.length })}
        </span>
      </div>
      {!record.setup_completed ? (
        <div className="rounded-2xl bg-amber-50 p-3 text-sm dark:bg-amber-900/20">
          <p className="font-medium">{t("prioritizeMissingTitle")}</p>
          <p className="text-stone-600 dark:text-stone-300">
            {t("prioritizeMissingDescription", {
              fields: missing.map((m) => missingFieldLabel(m, t)).join(t("missingSeparator")),
            })}
          </p>
        </div>
      ) : null}
      <TabList label={t("tabsLabel")} className="flex gap-1 rounded-xl bg-stone-100 p-1 dark:bg-stone-800">
        {TABS.map((name) => (
          <Tab
            key={name}
            id={tabIds("assistant-personalization", name).tab}
            controls={PANEL}
            selected={tab === name}
            onClick={() => setTab(name)}
            className={clsx(
              "relative flex-1 rounded-lg px-3 py-1.5 text-sm",
              tab === name ? "bg-white font-medium shadow dark:bg-stone-700" : "text-stone-600 dark:text-stone-300",
            )}
          >
            {t(`tabs.${name}`)}
            {dot(name) ? (
              <span className="absolute right-2 top-1.5 h-2 w-2 rounded-full bg-amber-500" aria-hidden="true" />
            ) : null}
          </Tab>
        ))}
      </TabList>
      <TabPanel id={PANEL} labelledBy={tabIds("assistant-personalization", tab).tab} className="outline-none">
        {tab === "profile" ? (
          <div className="space-y-3">
            <label className="block space-y-1">
              <span className="text-sm font-medium">{t("profile.assistantName")}</span>
              <input
                className={fieldClass}
                disabled={saving}
                value={fields.name}
                placeholder={t("profile.assistantNamePlaceholder")}
                onChange={(e) => set("name")(e.target.value)}
              />
            </label>
            <label className="block space-y-1">
              <span className="text-sm font-medium">{t("profile.userAddress")}</span>
              <input
                className={fieldClass}
                disabled={saving}
                value={fields.address}
                placeholder={t("profile.userAddressPlaceholder")}
                onChange={(e) => set("address")(e.target.value)}
              />
            </label>
          </div>
        ) : null}
        {tab === "personality" ? (
          <div className="space-y-3">
            <p className="text-sm font-medium">{t("personality.actionTendency")}</p>
            <RadioGroup label={t("personality.actionTendency")} className="grid gap-2 sm:grid-cols-3">
              {ACTION_TENDENCIES.map((v, i) => (
                <Radio
                  key={v}
                  disabled={saving}
                  checked={fields.tendency === v}
                  tabStop={fields.tendency === v || (i === 0 && !ACTION_TENDENCIES.some((a) => a === fields.tendency))}
                  onClick={() => set("tendency")(v)}
                  className={clsx(
                    "rounded-2xl border p-3 text-left disabled:opacity-60",
                    fields.tendency === v
                      ? "border-amber-500 bg-amber-50 dark:bg-amber-900/20"
                      : "border-stone-200 dark:border-stone-700",
                  )}
                >
                  <span className="block text-sm font-medium">{t(`personality.options.${v}.label`)}</span>
                  <span className="block text-xs text-stone-500">{t(`personality.options.${v}.description`)}</span>
                </Radio>
              ))}
            </RadioGroup>
            <label className="block space-y-1">
              <span className="text-sm font-medium">{t("personality.assistantPersonality")}</span>
              <textarea
                className={fieldClass}
                rows={4}
                disabled={saving}
                value={fields.personality}
                placeholder={t("personality.assistantPersonalityPlaceholder")}
                onChange={(e) => set("personality")(e.target.value)}
              />
            </label>
          </div>
        ) : null}
        {tab === "background" ? (
          <div className="space-y-3">
            <div className="rounded-2xl bg-stone-50 p-3 dark:bg-stone-800">
              <p className="text-sm font-medium">{t("background.compiledTitle")}</p>
              <p className="text-xs text-stone-500">{t("background.compiledDescription")}</p>
              <p className="mt-2 whitespace-pre-wrap text-sm">
                {record.compiled_user_background || t("background.compiledEmpty")}
              </p>
              {record.compiled_user_background ? (
                <button
                  type="button"
                  title={t("background.resetTitle")}
                  disabled={saving || !canResetBackground(record.compiled_user_background, fields.background)}
                  onClick={() => onSave({ reset_user_background_to_compiled: true }, true)}
                  className="mt-2 rounded-lg border border-stone-200 px-3 py-1.5 text-xs disabled:opacity-50 dark:border-stone-600"
                >
                  {t("background.resetButton")}
                </button>
              ) : null}
            </div>
            <div className="flex items-center gap-2">
              <p className="text-sm font-medium">{t("background.editableTitle")}</p>
              <span className="rounded-full bg-stone-100 px-2 py-0.5 text-xs dark:bg-stone-800">
                {record.background_is_user_edited ? t("background.userEditedBadge") : t("background.generatedBadge")}
              </span>
            </div>
            <textarea
              className={fieldClass}
              rows={6}
              disabled={saving}
              value={fields.background}
              placeholder={t("background.editablePlaceholder")}
              onChange={(e) => set("background")(e.target.value)}
            />
          </div>
        ) : null}
      </TabPanel>
      <div className="flex justify-end">
        <Button
          type="button"
          disabled={saving || !changed}
          onClick={() => onSave(personalizationPayload(fields), false)}
          className="flex items-center gap-2 px-4 py-2 text-sm"
        >
          {saving ? <Loader2 className="h-4 w-4 animate-spin" aria-hidden="true" /> : null}
          {saving ? t("footer.saving") : changed ? t("footer.save") : t("footer.saved")}
        </Button>
      </div>
    </section>
  );
}
