// Keeps a control that a toast is about (a retry button) out from under the toast area: once the
// toast is on screen, a control it covers is scrolled to the middle of the window.

import { boxesOverlap } from "./placement";

function coveredByToast(el: HTMLElement): boolean {
  const box = el.getBoundingClientRect();
  return [...document.querySelectorAll<HTMLElement>("[data-testid=toast-area] > li")].some((toastEl) =>
    boxesOverlap(toastEl.getBoundingClientRect(), box),
  );
}

/** Call right after showing a toast; waits two frames so the toast has been laid out. */
export function keepClearOfToasts(el: HTMLElement | null | undefined): void {
  if (!el || typeof requestAnimationFrame !== "function") return;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      if (el.isConnected && coveredByToast(el)) el.scrollIntoView({ block: "center" });
    }),
  );
}
