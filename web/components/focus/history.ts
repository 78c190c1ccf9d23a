// What the page remembers about the focus and the pointer: the control that holds the focus, the
// control pressed last (the one that started whatever the page does next), and for each overlay
// the control that held the focus when the focus first went into it (what opened it).
import { OVERLAY_SELECTOR } from "./place";

const CONTROL =
  "a[href], button, input, select, textarea, summary, [role=button], [role=menuitem], [role=menuitemradio], [role=menuitemcheckbox], [role=option], [role=tab], [role=switch], [role=checkbox], [role=radio], [tabindex]";

let focused: HTMLElement | null = null;
let pressed: HTMLElement | null = null;
/** The controls pressed last, the newest last (a few: an action does not wait behind many presses). */
const presses: HTMLElement[] = [];
const PRESSES_KEPT = 8;
/** The box each of those stood in when it was pressed (a confirm button gives way to what it confirmed). */
const pressedIn = new WeakMap<HTMLElement, HTMLElement>();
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
  if (!control) return;
  pressed = control;
  if (control.parentElement) pressedIn.set(control, control.parentElement);
  const known = presses.indexOf(control);
  if (known !== -1) presses.splice(known, 1);
  presses.push(control);
  if (presses.length > PRESSES_KEPT) presses.shift();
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

/** `el` as it stands on the page: itself, or once it has gone with its overlay, what opened that. */
function onThePage(start: HTMLElement | null): HTMLElement | null {
  let el = start;
  for (let hops = 0; el && hops < 8; hops++) {
    if (el.isConnected) return el;
    el = openerOf(el);
  }
  return null;
}

/** A control whose action runs reads as disabled or busy until it ends. */
function waitsOnItsAction(el: HTMLElement): boolean {
  return el.matches(":disabled, [aria-disabled=true], [aria-busy=true]") || el.closest("[aria-busy=true]") !== null;
}

/**
 * The control that started the action going on now, as it stands on the page (a confirm button
 * that went with its pop-over stands for the control that opened it): of the controls pressed
 * lately, the newest that still waits on its action, so a press made meanwhile (a filter chosen
 * while Organise runs) does not take its place; else the one pressed last. Gone from the page
 * does not count.
 */
export function controlOfAction(): HTMLElement | null {
  for (let i = presses.length - 1; i >= 0; i--) {
    const el = onThePage(presses[i]);
    if (el && waitsOnItsAction(el)) return el;
    // Gone, with no overlay: the control that took its place (Organise, back where its confirm
    // button stood) while that waits.
    const box = el ? null : pressedIn.get(presses[i]);
    const inPlace = box?.isConnected
      ? [...box.querySelectorAll<HTMLElement>(CONTROL)].find((c) => c.parentElement === box && waitsOnItsAction(c))
      : undefined;
    if (inPlace) return inPlace;
  }
  return onThePage(pressed);
}

/** Test hook: forgets everything. */
export function resetFocusHistoryForTests(): void {
  focused = null;
  pressed = null;
  presses.length = 0;
}
