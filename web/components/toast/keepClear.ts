// Keeps the control a failure toast is about (the one that started the failed action: a retry
// button, the button that opened the pop-over the action was confirmed in) out from under the
// toast area: the area keeps clear of it while it is on the page (as it does of the focused
// control), and once the toast is on screen a control it still covers is scrolled to the middle
// of the window.
import { controlOfAction } from "@/components/focus/history";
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

/** Call right after showing a toast about `el`; waits two frames so the toast has been laid out. */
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

/** Call when a toast reporting a failure shows: it keeps clear of the control that started the action. */
export function keepClearOfFailedAction(): void {
  if (typeof document === "undefined") return;
  keepClearOfToasts(controlOfAction());
}
