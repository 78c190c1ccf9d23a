// A modal dialog: it takes the focus when it opens (its first control, or `initialFocus`), keeps
// Tab inside, closes on Escape when it is the top layer and on a press on its backdrop, and gives
// the focus back to what opened it (or to `returnFocus` when that is gone). `keepMounted` keeps the
// content alive while the dialog is closed (a conversation, a running upload).
import * as Dialog from "@radix-ui/react-dialog";
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { createPortal } from "react-dom";
import type { LayerId } from "./registry";
import { giveFocusBack } from "./returnFocus";
import { useLayerElement } from "./useLayerElement";

export interface DialogLayerProps {
  open: boolean;
  onClose: () => void;
  /** Its id in the overlay registry. */
  layer: LayerId;
  /** The dialog's accessible name. */
  label: string;
  /** False while the dialog must stay (a change being applied): Escape and the backdrop do nothing. */
  dismissible?: boolean;
  /** False when only the dialog's own buttons close it, not a press on the backdrop. */
  closeOnBackdrop?: boolean;
  /** The backdrop and its positioning (a fixed full-window box); the content sits inside it. */
  overlayClassName?: string;
  className?: string;
  overlayTestId?: string;
  /** Extra `data-` attributes of the backdrop (a phase of its animation). */
  overlayData?: Record<`data-${string}`, string>;
  testId?: string;
  id?: string;
  initialFocus?: () => HTMLElement | null | undefined;
  returnFocus?: () => HTMLElement | null | undefined;
  keepMounted?: boolean;
  children?: ReactNode;
}

// While toasts need a band at the window's edge that the dialog would otherwise fill, the toast
// area asks for it with two CSS variables; the backdrop takes them as transparent borders, so the
// dialog (at most as tall as what is left) moves out of the band.
const ROOM_STYLE: CSSProperties = {
  borderTopWidth: "var(--toast-room-top, 0px)",
  borderBottomWidth: "var(--toast-room-bottom, 0px)",
  borderColor: "transparent",
};

/** A node outside the page tree that holds content kept alive between openings. */
function useKeptHost(enabled: boolean, className: string | undefined): HTMLDivElement | null {
  const [host, setHost] = useState<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!enabled) return;
    const el = document.createElement("div");
    el.className = className ?? "";
    // Made after the page has started, so the prerendered page and its first render agree.
    setHost(el);
  }, [enabled, className]);
  return host;
}

export function DialogLayer({
  open,
  onClose,
  layer,
  label,
  dismissible = true,
  closeOnBackdrop = true,
  overlayClassName,
  className,
  overlayTestId,
  overlayData,
  testId,
  id,
  initialFocus,
  returnFocus,
  keepMounted = false,
  children,
}: DialogLayerProps) {
  const opener = useRef<Element | null>(null);
  const overlay = useRef<HTMLDivElement | null>(null);
  const register = useLayerElement<HTMLDivElement>(true, () => {
    if (dismissible) onClose();
  });
  const host = useKeptHost(keepMounted, "contents");

  // Runs before the dialog moves the focus into itself.
  useLayoutEffect(() => {
    if (open) opener.current = document.activeElement;
  }, [open]);

  const contentRef = useCallback(
    (el: HTMLDivElement | null) => {
      register(el);
      if (el && host) el.appendChild(host);
    },
    [register, host],
  );

  return (
    <>
      {host ? createPortal(children, host) : null}
      <Dialog.Root
        open={open}
        onOpenChange={(next) => {
          if (!next) onClose();
        }}
      >
        <Dialog.Portal>
          <Dialog.Overlay
            ref={overlay}
            className={overlayClassName}
            style={ROOM_STYLE}
            data-testid={overlayTestId}
            data-layer-part="backdrop"
            {...overlayData}
          >
            <Dialog.Content
              ref={contentRef}
              id={id}
              aria-label={label}
              aria-modal="true"
              aria-describedby={undefined}
              className={className}
              data-testid={testId}
              data-layer="dialog"
              data-layer-id={layer}
              onOpenAutoFocus={(e) => {
                const first = initialFocus?.();
                if (!first) return;
                e.preventDefault();
                first.focus({ preventScroll: true });
              }}
              onCloseAutoFocus={(e) => {
                e.preventDefault();
                giveFocusBack(opener.current, returnFocus);
              }}
              onEscapeKeyDown={(e) => {
                if (!dismissible) e.preventDefault();
              }}
              onPointerDownOutside={(e) => {
                // Only the backdrop closes the dialog: a press in a layer above it (a menu, a toast)
                // or in content kept alive outside its tree is not a press outside.
                const onBackdrop = e.detail.originalEvent.target === overlay.current;
                if (!dismissible || !closeOnBackdrop || !onBackdrop) e.preventDefault();
              }}
            >
              {host ? null : children}
            </Dialog.Content>
          </Dialog.Overlay>
        </Dialog.Portal>
      </Dialog.Root>
    </>
  );
}
