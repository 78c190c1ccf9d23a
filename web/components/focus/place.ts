// Where the focus goes when the control that held it can no longer hold it (taken off the page,
// disabled or hidden): the next control after the spot where it stood, else the one before, within
// the nearest box around that spot that has one, never a destructive control (the next Enter would
// press it); a box that takes the focus itself (a list, a dialog), or the heading a box names, is
// taken before looking further out. An open modal overlay bounds the search; outside
// one the whole page does.

const TABBABLE = [
  "a[href]",
  "button",
  "input:not([type=hidden])",
  "select",
  "textarea",
  "summary",
  "iframe",
  "[contenteditable='true']",
  "[tabindex]",
].join(",");

/** Controls that delete or end something (Delete, Log out): the focus is never moved onto one. */
const DESTRUCTIVE = "[data-destructive]";

/** The overlays whose content is a box of its own: what the layer marks, and what the popper, dialog and menu parts render. */
export const OVERLAY_SELECTOR =
  "[data-layer], [data-radix-popper-content-wrapper], [role=dialog], [role=alertdialog], [role=menu]";

/** True when `el` is on the page, shown, enabled and not inside an inert or hidden part. */
export function canHoldFocus(el: Element | null | undefined): el is HTMLElement {
  if (!(el instanceof HTMLElement) || !el.isConnected || el === document.body) return false;
  if (el.matches(":disabled") || el.closest("[inert], [aria-hidden=true]")) return false;
  return el.getClientRects().length > 0;
}

function tabbable(el: Element): el is HTMLElement {
  return el instanceof HTMLElement && el.tabIndex >= 0 && canHoldFocus(el);
}

/**
 * The attribute of a box (a list) that names its heading by id: when nothing inside the box is
 * left to take the focus, its heading takes it (the heading has tabindex -1) before anything
 * outside the box.
 */
export const FOCUS_HEADING_ATTRIBUTE = "data-focus-heading";

function headingOf(level: Element): HTMLElement | null {
  const id = level.getAttribute(FOCUS_HEADING_ATTRIBUTE);
  const heading = id ? document.getElementById(id) : null;
  return canHoldFocus(heading) ? heading : null;
}

/** A box that takes the focus itself (a list or dialog with a tabindex). */
function focusableBox(el: Element): el is HTMLElement {
  return el instanceof HTMLElement && el.hasAttribute("tabindex") && canHoldFocus(el);
}

/** The spot a control stood at: inside `parent`, before `next` (or after `previous`). */
export interface Spot {
  parent: Element;
  next: Node | null;
  previous: Node | null;
}

export function spotOf(el: Element): Spot | null {
  return el.parentElement ? { parent: el.parentElement, next: el.nextSibling, previous: el.previousSibling } : null;
}

const FOLLOWING = 4; // Node.DOCUMENT_POSITION_FOLLOWING

function within(a: Node, b: Node): boolean {
  return a === b || a.contains(b);
}

/** A test for "comes after the spot" in document order (the spot itself left out). */
function afterSpot(spot: Spot, gone: Element | null): (el: Element) => boolean {
  if (gone?.isConnected) return (el) => !within(gone, el) && (gone.compareDocumentPosition(el) & FOLLOWING) !== 0;
  const next = spot.next?.isConnected ? spot.next : null;
  const previous = spot.previous?.isConnected ? spot.previous : null;
  if (next) return (el) => within(next, el) || (next.compareDocumentPosition(el) & FOLLOWING) !== 0;
  if (previous) return (el) => !within(previous, el) && (previous.compareDocumentPosition(el) & FOLLOWING) !== 0;
  return (el) => spot.parent.contains(el);
}

/** The modal overlay open on top, if any (nothing beneath it can take the focus). */
function modalBound(): HTMLElement | null {
  const modals = document.querySelectorAll<HTMLElement>("[role=dialog][aria-modal=true], [role=alertdialog]");
  for (let i = modals.length - 1; i >= 0; i--) if (canHoldFocus(modals[i])) return modals[i];
  return null;
}

/**
 * The element that should take the focus for a control that stood at `spot` (`gone` is the
 * control itself while it is still on the page, disabled or hidden); null when nothing can.
 */
export function placeForFocus(spot: Spot, gone: Element | null = null): HTMLElement | null {
  const bound = modalBound();
  const isAfter = afterSpot(spot, gone);
  let level: Element | null = spot.parent;
  if (bound && !bound.contains(level)) level = bound;
  while (level && level.isConnected) {
    const inside = [...level.querySelectorAll(TABBABLE)].filter(
      (el): el is HTMLElement => tabbable(el) && !(gone && within(gone, el)) && !el.matches(DESTRUCTIVE),
    );
    const after = inside.find(isAfter);
    if (after) return after;
    const before = inside.filter((el) => !isAfter(el)).pop();
    if (before) return before;
    if (focusableBox(level)) return level;
    const heading = headingOf(level);
    if (heading) return heading;
    if (level === bound || level === document.body) break;
    level = level.parentElement;
  }
  return bound && canHoldFocus(bound) ? bound : null;
}
