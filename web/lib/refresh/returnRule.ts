// When the person comes back to the window: what the page sees of the window, one event at a time,
// and whether that event is a return (reload what may have changed meanwhile). A return needs a
// leave before it: the window hidden, or the focus gone to another window. The window's first show
// (it shows once the page's interface has started) and its first focus are the start, not a
// return, so the reads the page made as it started are not made twice.

export type WindowEvent = "visible" | "hidden" | "focus" | "blur";

export interface ReturnState {
  /** The page was hidden or lost the focus since the last return (or since it started). */
  left: boolean;
}

export const START: ReturnState = { left: false };

export function nextReturnState(state: ReturnState, event: WindowEvent): { state: ReturnState; isReturn: boolean } {
  if (event === "hidden" || event === "blur") return { state: { left: true }, isReturn: false };
  return { state: { left: false }, isReturn: state.left };
}
