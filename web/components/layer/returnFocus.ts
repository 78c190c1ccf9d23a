// Where the focus goes when an overlay closes: back to what held it when the overlay opened, or,
// when that is gone or hidden (it takes no focus then), to the fallback the overlay names.

function tryFocus(el: Element | null | undefined): boolean {
  if (!(el instanceof HTMLElement) || el === document.body || !el.isConnected) return false;
  el.focus({ preventScroll: true });
  return document.activeElement === el;
}

export function giveFocusBack(opener: Element | null, fallback?: () => HTMLElement | null | undefined): void {
  if (!tryFocus(opener)) tryFocus(fallback?.());
}
