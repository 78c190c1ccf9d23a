import type { ReactNode } from "react";
import { X } from "lucide-react";
import clsx from "clsx";
import { DialogLayer, type LayerId } from "@/components/layer";

export interface JourneyResponsiveModalProps {
  open: boolean;
  onClose: () => void;
  /** Its id in the overlay registry. */
  layer: LayerId;
  dialogLabel: string;
  closeAriaLabel?: string;
  contentClassName?: string;
  innerClassName?: string;
  hideMobileHandle?: boolean;
  children?: ReactNode;
}

/** Dialog shell: a bottom sheet on narrow screens, a centred dialog from the medium breakpoint on. */
export function JourneyResponsiveModal({
  open,
  onClose,
  layer,
  dialogLabel,
  closeAriaLabel = "Close dialog",
  contentClassName,
  innerClassName,
  hideMobileHandle = false,
  children,
}: JourneyResponsiveModalProps) {
  return (
    <DialogLayer
      open={open}
      onClose={onClose}
      layer={layer}
      label={dialogLabel}
      overlayClassName="fixed inset-0 z-50 flex items-end justify-center bg-black/40 md:items-center"
      overlayTestId="modal-backdrop"
      className={clsx(
        "relative flex max-h-[min(80vh,100%)] w-full flex-col overflow-y-auto rounded-t-3xl bg-white p-5 shadow-2xl outline-none md:max-h-[min(90vh,100%)] md:max-w-lg md:rounded-3xl dark:bg-stone-900",
        contentClassName,
      )}
    >
      <button
        type="button"
        aria-label={closeAriaLabel}
        onClick={onClose}
        data-layer-action=""
        className="absolute right-3 top-3 rounded-full p-1 hover:bg-stone-100 dark:hover:bg-stone-800"
      >
        <X className="h-5 w-5" />
      </button>
      {hideMobileHandle ? null : (
        <div className="mx-auto mb-3 h-1.5 w-12 rounded-full bg-stone-300 md:hidden" data-testid="mobile-handle" />
      )}
      <div className={innerClassName}>{children}</div>
    </DialogLayer>
  );
}
