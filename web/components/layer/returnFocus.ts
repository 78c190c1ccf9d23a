// Where the focus goes when an overlay closes: back to what held it when the overlay opened, or,
// when that is gone from the screen, to the fallback the overlay names.

export function focusable(el: Element | null | undefined): el is HTMLElement {
  return el instanceof HTMLElement && el !== document.body && el.isConnected && el.getClientRects().length > 0;
}

export function giveFocusBack(opener: Element | null, fallback?: () => HTMLElement | null | undefined): void {
  if (focusable(opener)) {
    opener.focus({ preventScroll: true });
    if (document.activeElement === opener) return;
  }
  const other = fallback?.();
  if (focusable(other)) other.focus({ preventScroll: true });
}
