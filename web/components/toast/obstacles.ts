// What the toast area must leave free, as boxes on screen: the interactive elements of the top
// overlay (see `topOverlay`); beneath a pop-over that leaves the page usable, or when no overlay is open, also the
// page's controls that stay put while it scrolls (fixed or sticky: the bottom bar, the assistant
// button, the quick timer, a sticky header's way back). The control that holds the focus, and one
// a toast is about (a "Load more" whose failure it reports), are never covered where that can be had. Each box
// is the part of the control that shows: clipped by the window and by every scrolling box around it.
import { LAYER_ACTION_ATTRIBUTE, topLayer } from "@/components/layer";
import { OVERLAY_SELECTOR } from "@/components/focus/place";
import { controlsToastsAreAbout } from "./keepClear";
import type { Box, Obstacle } from "./placement";

const INTERACTIVE = [
  "a[href]",
  "button",
  "input:not([type=hidden])",
  "select",
  "textarea",
  "summary",
  "[tabindex]:not([tabindex='-1'])",
  "[contenteditable='true']",
  ...["button", "link", "menuitem", "menuitemradio", "menuitemcheckbox", "option", "tab", "switch", "checkbox"].map(
    (role) => `[role=${role}]`,
  ),
  "[role=radio]",
  "[role=slider]",
].join(",");

function clip(a: Box, b: Box): Box | null {
  const box = {
    left: Math.max(a.left, b.left),
    top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right),
    bottom: Math.min(a.bottom, b.bottom),
  };
  return box.right > box.left && box.bottom > box.top ? box : null;
}

class Measure {
  private styles = new Map<Element, CSSStyleDeclaration>();
  private pinned = new Map<Element, boolean>();

  private style(el: Element): CSSStyleDeclaration {
    let s = this.styles.get(el);
    if (!s) {
      s = getComputedStyle(el);
      this.styles.set(el, s);
    }
    return s;
  }

  /** True when the element or a box around it is fixed or sticky. */
  isPinned(el: Element | null): boolean {
    if (!el || el === document.body || el === document.documentElement) return false;
    const known = this.pinned.get(el);
    if (known !== undefined) return known;
    const position = this.style(el).position;
    const result = position === "fixed" || position === "sticky" || this.isPinned(el.parentElement);
    this.pinned.set(el, result);
    return result;
  }

  /** The part of the element that shows, or null. */
  visibleBox(el: Element, viewport: Box): Box | null {
    if (this.style(el).visibility === "hidden") return null;
    const r = el.getBoundingClientRect();
    let box = clip(r, viewport);
    for (let p = el.parentElement; box && p && p !== document.body; p = p.parentElement) {
      const s = this.style(p);
      if (s.overflowX !== "visible" || s.overflowY !== "visible") box = clip(box, p.getBoundingClientRect());
      if (s.position === "fixed") break;
    }
    return box;
  }
}

export interface Overlay {
  el: HTMLElement;
  /** Everything beneath is out of reach while it is open. */
  modal: boolean;
}

/**
 * The overlay on top: of the open layers and of what looks like one on screen (a dialog, a menu,
 * anything a popper places), whatever renders it, the one last in the page's order (a nested one
 * comes after the one around it; one moved to the end of the page after those opened before).
 */
export function topOverlay(toastArea: Element | null = null): Overlay | null {
  const layer = topLayer();
  let top: Overlay | null = layer ? { el: layer.el, modal: layer.modal } : null;
  for (const el of document.body.querySelectorAll<HTMLElement>(OVERLAY_SELECTOR)) {
    if (toastArea?.contains(el) || el.getClientRects().length === 0) continue;
    if (top && (el === top.el || el.contains(top.el))) continue;
    const later = !top || (top.el.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
    if (later) top = { el, modal: el === layer?.el ? layer.modal : el.getAttribute("aria-modal") === "true" };
  }
  return top;
}

export function measureObstacles(toastArea: Element, layer: Overlay | null = topOverlay(toastArea)): Obstacle[] {
  const viewport = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
  const measure = new Measure();
  const found: Obstacle[] = [];
  const add = (el: Element) => {
    if (toastArea.contains(el)) return;
    const box = measure.visibleBox(el, viewport);
    if (box) found.push({ ...box, action: el.closest(`[${LAYER_ACTION_ATTRIBUTE}]`) !== null });
  };
  if (layer) for (const el of layer.el.querySelectorAll(INTERACTIVE)) add(el);
  const focused = document.activeElement;
  for (const el of [focused, ...controlsToastsAreAbout()]) {
    if (!el || el === document.body || toastArea.contains(el) || (layer && !layer.el.contains(el))) continue;
    const box = measure.visibleBox(el, viewport);
    if (box) found.push({ ...box, action: true });
  }
  if (!layer || !layer.modal) {
    for (const el of document.body.querySelectorAll(INTERACTIVE)) {
      if (layer?.el.contains(el) || el.closest(OVERLAY_SELECTOR)) continue;
      if (measure.isPinned(el)) add(el);
    }
  }
  return found;
}
