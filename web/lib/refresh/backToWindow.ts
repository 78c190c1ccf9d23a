// One source for "the person came back to the window" (see returnRule.ts): the page's visibility
// and the window's focus, watched once for the document, told to every subscriber once per return.
import { nextReturnState, START, type ReturnState, type WindowEvent } from "./returnRule";

const subscribers = new Set<() => void>();
let state: ReturnState = START;
let watching = false;

function seen(event: WindowEvent): void {
  const next = nextReturnState(state, event);
  state = next.state;
  if (!next.isReturn) return;
  for (const subscriber of [...subscribers]) {
    try {
      subscriber();
    } catch (error) {
      console.error("A return-to-window handler failed:", error);
    }
  }
}

function watch(): void {
  if (watching || typeof window === "undefined") return;
  watching = true;
  document.addEventListener("visibilitychange", () =>
    seen(document.visibilityState === "visible" ? "visible" : "hidden"),
  );
  window.addEventListener("focus", () => seen("focus"));
  window.addEventListener("blur", () => seen("blur"));
}

/** Calls `handler` each time the person comes back to the window; returns the unsubscribe. */
export function onBackToWindow(handler: () => void): () => void {
  watch();
  subscribers.add(handler);
  return () => {
    subscribers.delete(handler);
  };
}
