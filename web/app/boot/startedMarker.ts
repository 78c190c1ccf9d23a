// The root element's marker that the interface has started (React's first commit is on screen).
// The launch benchmark and the in-window tests wait for it; the benchmark reads the moment it was
// set from the page's own clock (the performance mark of the same name), and how many module scripts
// the page had asked for by then (the entry script, the first page's chunks and what loads with
// them; the engine keeps no resource timing for the program's own scheme), so that a module that
// comes back into the first commit shows in its count. The program's window waits for the same
// moment to show (or for the page's load to end), so its first frames hold nothing of the start.

import { nativeWindow } from "@/native/globals";

export const STARTED_MARK = "norvanta-started";
/** The entry script has run its imports and begins the start-up. */
export const ENTRY_MARK = "norvanta-entry";
/** The first page's module is in; the first render follows. */
export const PAGE_MARK = "norvanta-page";

/**
 * Marks a moment of the start on the page's own clock, once, with whether the page was visible
 * then (the window shows once the interface has started); the launch benchmark prints them.
 */
export function markStartUp(doc: Document, name: string): void {
  const perf = doc.defaultView?.performance;
  if (perf && typeof perf.mark === "function" && perf.getEntriesByName(name).length === 0)
    perf.mark(name, { detail: { visible: doc.visibilityState === "visible" } });
}

export function markInterfaceStarted(doc: Document): void {
  doc.documentElement.dataset.norvantaStarted = "1";
  const perf = doc.defaultView?.performance;
  if (perf && typeof perf.mark === "function" && perf.getEntriesByName(STARTED_MARK).length === 0) {
    const scripts = doc.querySelectorAll("script[src], link[rel=modulepreload]").length;
    perf.mark(STARTED_MARK, { detail: { scripts } });
  }
}

/** The window shows once the page has something to show: its interface, or the start-up failure. */
export function tellWindowStarted(): void {
  try {
    nativeWindow()?.__NORVANTA_INTERNALS__?.interfaceStarted?.();
  } catch (error) {
    console.error("Could not tell the window the interface started:", error);
  }
}

export function clearInterfaceStarted(doc: Document): void {
  delete doc.documentElement.dataset.norvantaStarted;
}
