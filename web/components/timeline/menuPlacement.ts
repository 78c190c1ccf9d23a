// The lowest visible line of the window, for a menu that must not open under a bar fixed to the
// window's foot.

/** The lowest visible line of the window: the top of a bottom bar fixed over it, when one shows. */
export function visibleBottomEdge(doc: Document, win: Window): number {
  const bar = doc.querySelector<HTMLElement>("[data-testid=mobile-bottom-nav]");
  const height = win.innerHeight;
  if (!bar) return height;
  const rect = bar.getBoundingClientRect();
  return rect.height > 0 && rect.top < height ? rect.top : height;
}
