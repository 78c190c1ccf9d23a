// The dialog that adds a stage to the journey or edits the stage shown.
import { useTranslations } from "use-intl";
import { inputClass } from "@/components/journeys/ThemeChip";
import { FormDialog } from "./FormDialog";
import type { StageForm } from "./forms";
import { Field } from "./parts";
import type { StageDialogMode } from "./useJourneyDetail";

export function StageDialog({
  mode,
  form,
  onChange,
  busy,
  onClose,
  onSave,
}: {
  mode: StageDialogMode;
  form: StageForm;
  onChange: (form: StageForm) => void;
  busy: boolean;
  onClose: () => void;
  onSave: () => void;
}) {
  const t = useTranslations("JourneyDetail");
  const title = mode === "edit" ? t("actions.editStage") : t("stageModal.title");
  return (
    <FormDialog
      layer="journey-stage"
      open={mode !== null}
      title={title}
      onClose={onClose}
      onSubmit={onSave}
      cancelLabel={t("stageModal.cancel")}
      submitLabel={
        busy ? t("stageModal.pending") : mode === "edit" ? t("stageModal.saveChanges") : t("stageModal.submit")
      }
      submitDisabled={busy || !form.title.trim()}
      submitTestId="stage-submit"
    >
      <Field label={t("stageModal.fields.title")}>
        <input
          className={inputClass}
          value={form.title}
          placeholder={t("stageModal.placeholders.title")}
          onChange={(e) => onChange({ ...form, title: e.target.value })}
          data-testid="stage-title"
        />
      </Field>
      <Field label={t("stageModal.fields.outcome")}>
        <input
          className={inputClass}
          value={form.outcome}
          placeholder={t("stageModal.placeholders.outcome")}
          onChange={(e) => onChange({ ...form, outcome: e.target.value })}
        />
      </Field>
      <Field label={t("stageModal.fields.description")}>
        <textarea
          className={inputClass}
          rows={3}
          value={form.description}
          placeholder={t("stageModal.placeholders.description")}
          onChange={(e) => onChange({ ...form, description: e.target.value })}
        />
      </Field>
      <Field label={t("stageModal.fields.targetDate")}>
        <input
          type="datetime-local"
          className={inputClass}
          value={form.targetDate}
          onChange={(e) => onChange({ ...form, targetDate: e.target.value })}
        />
      </Field>
    </FormDialog>
  );
}
