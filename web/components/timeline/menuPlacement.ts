// Where a row's pop-over menu opens: below its button when it fits there, else above when that
// side has more room; its height is capped to the room of the chosen side so it never runs past
// the window's edge (or under a bar fixed to the window's foot).

export interface MenuPlacement {
  side: "below" | "above";
  /** Largest height in pixels the menu may take on that side. */
  maxHeight: number;
}

/** Space kept between the menu and the edge it would touch. */
const MARGIN = 8;

export function placeMenu(
  anchor: { top: number; bottom: number },
  menuHeight: number,
  visibleTop: number,
  visibleBottom: number,
): MenuPlacement {
  const below = Math.max(0, visibleBottom - anchor.bottom - MARGIN);
  const above = Math.max(0, anchor.top - visibleTop - MARGIN);
  if (menuHeight <= below || below >= above) return { side: "below", maxHeight: below };
  return { side: "above", maxHeight: above };
}

/** The lowest visible line of the window: the top of a bottom bar fixed over it, when one shows. */
export function visibleBottomEdge(doc: Document, win: Window): number {
  const bar = doc.querySelector<HTMLElement>("[data-testid=mobile-bottom-nav]");
  const height = win.innerHeight;
  if (!bar) return height;
  const rect = bar.getBoundingClientRect();
  return rect.height > 0 && rect.top < height ? rect.top : height;
}
