// Keeps a control that a toast is about (a retry button) out from under the toast area: the area
// keeps clear of it while it is on the page (as it does of the focused control), and once the
// toast is on screen a control it still covers is scrolled to the middle of the window.

import { boxesOverlap } from "./placement";

const about = new Set<HTMLElement>();

/** The controls toasts are about that are still on the page. */
export function controlsToastsAreAbout(): HTMLElement[] {
  for (const el of about) if (!el.isConnected) about.delete(el);
  return [...about];
}

function coveredByToast(el: HTMLElement): boolean {
  const box = el.getBoundingClientRect();
  return [...document.querySelectorAll<HTMLElement>("[data-testid=toast-area] > li")].some((toastEl) =>
    boxesOverlap(toastEl.getBoundingClientRect(), box),
  );
}

/** Call right after showing a toast; waits two frames so the toast has been laid out. */
export function keepClearOfToasts(el: HTMLElement | null | undefined): void {
  if (!el) return;
  about.clear();
  about.add(el);
  if (typeof requestAnimationFrame !== "function") return;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      if (el.isConnected && coveredByToast(el)) el.scrollIntoView({ block: "center" });
    }),
  );
}
