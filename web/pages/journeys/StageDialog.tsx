// The dialog that adds a stage to the journey or edits the stage shown.
import type { FormEvent } from "react";
import { useTranslations } from "use-intl";
import { JourneyResponsiveModal } from "@/components/ui/JourneyResponsiveModal";
import { inputClass, primaryButton, secondaryButton } from "@/components/journeys/ThemeChip";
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
  const tDash = useTranslations("JourneyDashboard");
  const title = mode === "edit" ? t("actions.editStage") : t("stageModal.title");
  const submit = (e: FormEvent) => {
    e.preventDefault();
    onSave();
  };
  return (
    <JourneyResponsiveModal
      open={mode !== null}
      onClose={onClose}
      dialogLabel={title}
      closeAriaLabel={tDash("createModal.close")}
    >
      <form className="space-y-3 p-5" onSubmit={submit}>
        <h2 className="text-lg font-semibold text-stone-900 dark:text-stone-50">{title}</h2>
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
        <div className="flex justify-end gap-2 pt-2">
          <button type="button" className={secondaryButton} onClick={onClose}>
            {t("stageModal.cancel")}
          </button>
          <button
            type="submit"
            className={primaryButton}
            disabled={busy || !form.title.trim()}
            data-testid="stage-submit"
          >
            {busy ? t("stageModal.pending") : mode === "edit" ? t("stageModal.saveChanges") : t("stageModal.submit")}
          </button>
        </div>
      </form>
    </JourneyResponsiveModal>
  );
}
