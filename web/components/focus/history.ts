// What the page remembers about the focus and the pointer: the control that holds the focus, the
// control pressed last (the one that started whatever the page does next), and for each overlay
// the control that held the focus when the focus first went into it (what opened it).
import { OVERLAY_SELECTOR } from "./place";

const CONTROL =
  "a[href], button, input, select, textarea, summary, [role=button], [role=menuitem], [role=menuitemradio], [role=menuitemcheckbox], [role=option], [role=tab], [role=switch], [role=checkbox], [role=radio], [tabindex]";

let focused: HTMLElement | null = null;
let pressed: HTMLElement | null = null;
const openers = new WeakMap<Element, HTMLElement>();

function overlayOf(el: Element | null): Element | null {
  return el?.closest(OVERLAY_SELECTOR) ?? null;
}

function onFocusIn(e: FocusEvent): void {
  const el = e.target;
  if (!(el instanceof HTMLElement)) return;
  // Each overlay the focus enters from outside remembers where it came from; nested overlays
  // each have their own.
  for (let box = overlayOf(el); box; box = overlayOf(box.parentElement)) {
    if (openers.has(box)) continue;
    const from = e.relatedTarget instanceof HTMLElement ? e.relatedTarget : focused;
    if (from && !box.contains(from)) openers.set(box, from);
  }
  focused = el;
}

function onPress(e: Event): void {
  const target = e.type === "keydown" ? document.activeElement : e.target;
  if (e instanceof KeyboardEvent && e.key !== "Enter" && e.key !== " ") return;
  const control = target instanceof Element ? target.closest<HTMLElement>(CONTROL) : null;
  if (control) pressed = control;
}

/** Starts listening; the returned function stops. */
export function watchFocusAndPresses(): () => void {
  document.addEventListener("focusin", onFocusIn, true);
  for (const type of ["pointerdown", "click", "keydown"]) document.addEventListener(type, onPress, true);
  return () => {
    document.removeEventListener("focusin", onFocusIn, true);
    for (const type of ["pointerdown", "click", "keydown"]) document.removeEventListener(type, onPress, true);
  };
}

/** The control that held the focus last (it may have left the page since). */
export function lastFocused(): HTMLElement | null {
  return focused;
}

/** The control that opened the overlay around `el`, when known. */
export function openerOf(el: Element): HTMLElement | null {
  for (let box = overlayOf(el); box; box = overlayOf(box.parentElement)) {
    const opener = openers.get(box);
    if (opener) return opener;
  }
  return null;
}

/**
 * The control that started the action going on now, as it stands on the page: the one pressed
 * last, or, once that has gone with its overlay (a confirm button in a pop-over), the control that
 * opened the overlay. Disabled while the action runs still counts; gone from the page does not.
 */
export function controlOfAction(): HTMLElement | null {
  let el: HTMLElement | null = pressed;
  for (let hops = 0; el && hops < 8; hops++) {
    if (el.isConnected) return el;
    el = openerOf(el);
  }
  return null;
}

/** Test hook: forgets everything. */
export function resetFocusHistoryForTests(): void {
  focused = null;
  pressed = null;
}
