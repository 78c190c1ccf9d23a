// Room for the toasts from an overlay that is not modal (a menu, a pop-over, a picker) when they
// fit nowhere beside it: the overlay is made shorter, scrolling inside, so a band at the window's
// edge away from what it opened from is left free. Given back when the toasts are gone.

const MIN_HEIGHT = 120;
const shortened = new Map<HTMLElement, { maxHeight: string; overflowY: string }>();

/** The element that holds the overlay's content box (a popper's wrapper holds it one level down). */
function contentBox(el: HTMLElement): HTMLElement {
  return el.hasAttribute("data-radix-popper-content-wrapper") && el.firstElementChild instanceof HTMLElement
    ? el.firstElementChild
    : el;
}

/**
 * Shortens the overlay so a band of `height` px stays free at one edge of the window; false when
 * it would be left too short to use (then nothing changes).
 */
export function makeRoomIn(overlay: HTMLElement, height: number, gap: number): boolean {
  const box = contentBox(overlay);
  const r = box.getBoundingClientRect();
  const vh = window.innerHeight;
  // A popper tells which side of its button it sits on; it keeps that edge where it is.
  const side = box.getAttribute("data-side") ?? box.closest("[data-side]")?.getAttribute("data-side");
  const roomBelow = vh - height - gap - r.top;
  const roomAbove = r.bottom - height - gap;
  const cap = side === "top" ? roomAbove : side === "bottom" ? roomBelow : Math.max(roomAbove, roomBelow);
  if (cap >= r.height || cap < MIN_HEIGHT) return false;
  if (!shortened.has(box)) shortened.set(box, { maxHeight: box.style.maxHeight, overflowY: box.style.overflowY });
  box.style.maxHeight = `${Math.floor(cap)}px`;
  box.style.overflowY = "auto";
  return true;
}

/** Gives every shortened overlay its own height back. */
export function giveRoomBack(): void {
  for (const [box, was] of shortened) {
    box.style.maxHeight = was.maxHeight;
    box.style.overflowY = was.overflowY;
  }
  shortened.clear();
}
