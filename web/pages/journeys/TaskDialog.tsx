// The dialog that adds an action or a check-in task to a stage.
import { useTranslations } from "use-intl";
import { Select } from "@/components/layer";
import { inputClass } from "@/components/journeys/ThemeChip";
import type { JourneyStage } from "@/model/types";
import type { TaskForm, TaskKind } from "./forms";
import { FormDialog } from "./FormDialog";
import { Field } from "./parts";

export function TaskDialog({
  stage,
  form,
  onChange,
  busy,
  onClose,
  onSave,
}: {
  stage: JourneyStage | null;
  form: TaskForm;
  onChange: (form: TaskForm) => void;
  busy: boolean;
  onClose: () => void;
  onSave: () => void;
}) {
  const t = useTranslations("JourneyDetail");
  const title = stage
    ? t(form.taskType === "checkin" ? "taskModal.titleCheckin" : "taskModal.titleAction", { stage: stage.title })
    : "";
  return (
    <FormDialog
      layer="journey-task"
      open={stage !== null}
      title={title}
      onClose={onClose}
      onSubmit={onSave}
      cancelLabel={t("taskModal.cancel")}
      submitLabel={
        busy
          ? t("taskModal.pending")
          : form.taskType === "checkin"
            ? t("taskModal.submitCheckin")
            : t("taskModal.submitAction")
      }
      submitDisabled={busy || !form.title.trim()}
      submitTestId="task-submit"
    >
      <Field label={t("taskModal.fields.title")}>
        <input
          className={inputClass}
          value={form.title}
          placeholder={t("taskModal.placeholders.title")}
          onChange={(e) => onChange({ ...form, title: e.target.value })}
          data-testid="task-title"
        />
      </Field>
      <Field label={t("taskModal.fields.description")}>
        <textarea
          className={inputClass}
          rows={2}
          value={form.description}
          placeholder={t("taskModal.placeholders.description")}
          onChange={(e) => onChange({ ...form, description: e.target.value })}
        />
      </Field>
      <div className="grid gap-3 sm:grid-cols-2">
        <Field label={t("taskModal.fields.taskType")}>
          <Select
            layer="journey-task-type"
            label={t("taskModal.fields.taskType")}
            value={form.taskType}
            onValueChange={(taskType: TaskKind) => onChange({ ...form, taskType })}
            options={[
              { value: "action", label: t("taskType.action") },
              { value: "checkin", label: t("taskType.checkin") },
            ]}
            testId="journey-task-type"
          />
        </Field>
        <Field label={t("taskModal.fields.minutes")}>
          <input
            type="number"
            min={0}
            className={inputClass}
            value={form.minutes}
            placeholder={t("taskModal.placeholders.minutes")}
            onChange={(e) => onChange({ ...form, minutes: e.target.value })}
          />
        </Field>
      </div>
      <Field label={t("taskModal.fields.targetDate")}>
        <input
          type="datetime-local"
          className={inputClass}
          value={form.targetDate}
          onChange={(e) => onChange({ ...form, targetDate: e.target.value })}
        />
      </Field>
      <label className="flex items-center gap-2 text-sm text-stone-700 dark:text-stone-200">
        <input
          type="checkbox"
          checked={form.mustDoToday}
          onChange={(e) => onChange({ ...form, mustDoToday: e.target.checked })}
        />
        {t("taskModal.fields.mustDoToday")}
      </label>
    </FormDialog>
  );
}
