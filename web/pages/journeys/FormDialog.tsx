// The frame the journey page's two form dialogs share: a title, the fields, and Cancel beside the
// button that sends the form.
import type { FormEvent, ReactNode } from "react";
import { useTranslations } from "use-intl";
import { JourneyResponsiveModal } from "@/components/ui/JourneyResponsiveModal";
import { primaryButton, secondaryButton } from "@/components/journeys/ThemeChip";
import { type LayerId } from "@/components/layer";

export function FormDialog({
  layer,
  open,
  title,
  onClose,
  onSubmit,
  cancelLabel,
  submitLabel,
  submitDisabled,
  submitTestId,
  children,
}: {
  open: boolean;
  title: string;
  onClose: () => void;
  onSubmit: () => void;
  cancelLabel: string;
  submitLabel: string;
  submitDisabled: boolean;
  submitTestId: string;
  layer: LayerId;
  children?: ReactNode;
}) {
  const tDash = useTranslations("JourneyDashboard");
  const submit = (e: FormEvent) => {
    e.preventDefault();
    onSubmit();
  };
  return (
    <JourneyResponsiveModal
      open={open}
      onClose={onClose}
      layer={layer}
      dialogLabel={title}
      closeAriaLabel={tDash("createModal.close")}
    >
      {open ? (
        <form className="space-y-3 p-5" onSubmit={submit}>
          <h2 className="text-lg font-semibold text-stone-900 dark:text-stone-50">{title}</h2>
          {children}
          <div className="flex justify-end gap-2 pt-2">
            <button type="button" className={secondaryButton} onClick={onClose} data-layer-action="">
              {cancelLabel}
            </button>
            <button
              type="submit"
              className={primaryButton}
              disabled={submitDisabled}
              data-testid={submitTestId}
              data-layer-action=""
            >
              {submitLabel}
            </button>
          </div>
        </form>
      ) : null}
    </JourneyResponsiveModal>
  );
}
