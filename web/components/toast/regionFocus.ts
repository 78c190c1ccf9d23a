// The toast area by the keyboard, whatever overlay is open: F8 moves the focus into the area and,
// pressed again there, back to where it was; Escape in the area closes the toast it is in (not the
// overlay beneath), and the focus goes to the next toast, or back where it came from when none is
// left. A toast closed by the pointer (its × pressed, swiped away) leaves the focus where it was
// before the pointer went to the area, not on the area. While a modal dialog keeps the focus inside itself, the area is let through: the focus
// events that concern the area never reach the dialog's trap (they stop at the body, after the
// page's own handlers have seen them).

import { topLayer } from "@/components/layer";

export const REGION_HOTKEY = "F8";

export interface RegionFocusOptions {
  /** The area's outer element (the region), and the list of toasts inside it. */
  region: () => HTMLElement | null;
  list: () => HTMLElement | null;
  /** Closes the toast with this id. */
  close: (id: string) => void;
}

function inside(box: HTMLElement | null, node: unknown): boolean {
  return box !== null && node instanceof Node && box.contains(node);
}

function openToasts(list: HTMLElement | null): HTMLElement[] {
  return list ? [...list.querySelectorAll<HTMLElement>(":scope > li[data-state=open]")] : [];
}

export interface RegionFocus {
  stop: () => void;
  /** Call after the toasts changed. */
  toastsChanged: () => void;
}

/** Starts handling the keys and the focus. */
export function handleRegionFocus({ region, list, close }: RegionFocusOptions): RegionFocus {
  let cameFrom: HTMLElement | null = null;
  // Where the focus was when the pointer last went down in the area (the page's or an overlay's).
  let beforePointer: HTMLElement | null = null;
  // True from a press of the pointer in the area until the next key.
  let pointerInArea = false;

  const onPointerDown = (e: PointerEvent) => {
    const box = region();
    pointerInArea = inside(box, e.target);
    if (!pointerInArea) return;
    const active = document.activeElement;
    if (active instanceof HTMLElement && active !== document.body && !inside(box, active)) beforePointer = active;
  };

  // A toast that closes with the focus in it hands the focus to the list; after a press of the
  // pointer (not F8), it goes back where it was, or into the top overlay when that is gone.
  const onFocusIn = (e: FocusEvent) => {
    const area = list();
    if (!area || e.target !== area || cameFrom || !pointerInArea) return;
    const back = beforePointer;
    setTimeout(() => {
      if (document.activeElement !== area) return;
      if (back?.isConnected) back.focus({ preventScroll: true });
      // Gone, or hidden (it takes no focus then): the top overlay takes it.
      if (document.activeElement === area) topLayer()?.el.focus({ preventScroll: true });
    }, 0);
  };

  const goBack = () => {
    const back = cameFrom;
    cameFrom = null;
    if (back?.isConnected) back.focus({ preventScroll: true });
  };

  const onKeyDown = (e: KeyboardEvent) => {
    pointerInArea = false;
    const box = region();
    if (!box) return;
    const inArea = inside(box, e.target);
    if (e.key === REGION_HOTKEY && !e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey) {
      e.preventDefault();
      e.stopPropagation();
      if (inArea) return goBack();
      const area = list();
      if (!area || openToasts(area).length === 0) return;
      cameFrom = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      area.focus({ preventScroll: true });
      return;
    }
    if (e.key === "Escape" && inArea) {
      // Taken here, before any overlay's own Escape handling sees it.
      e.preventDefault();
      e.stopPropagation();
      const item = e.target instanceof Element ? e.target.closest<HTMLElement>("li[data-toast-id]") : null;
      const shown = openToasts(list());
      const toastEl = item ?? shown[shown.length - 1] ?? null;
      if (!toastEl) return goBack();
      const rest = shown.filter((el) => el !== toastEl);
      if (rest.length > 0) rest[rest.length - 1].focus({ preventScroll: true });
      else goBack();
      close(toastEl.dataset.toastId ?? "");
    }
  };

  // A trap around a dialog listens on the document; this stops the events about the area at the
  // body, so the trap never pulls the focus back out of it.
  const shield = (e: FocusEvent) => {
    if (inside(region(), e.type === "focusin" ? e.target : e.relatedTarget)) e.stopPropagation();
  };

  window.addEventListener("keydown", onKeyDown, true);
  window.addEventListener("pointerdown", onPointerDown, true);
  window.addEventListener("focusin", onFocusIn, true);
  document.body.addEventListener("focusin", shield);
  document.body.addEventListener("focusout", shield);
  return {
    stop: () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("pointerdown", onPointerDown, true);
      window.removeEventListener("focusin", onFocusIn, true);
      document.body.removeEventListener("focusin", shield);
      document.body.removeEventListener("focusout", shield);
    },
    toastsChanged: () => {
      // With no toast left open, the focus that was in the area goes back where it came from.
      const box = region();
      if (inside(box, document.activeElement) && openToasts(list()).length === 0) goBack();
    },
  };
}
