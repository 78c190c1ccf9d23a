// A press of the primary pointer button as a person makes it: down, up and the click.
import { act, fireEvent } from "@testing-library/react";
import { DOUBLE_CLICK_INTERVAL_MS } from "@/lib/saving/pressGuard";

export function press(el: Element): void {
  fireEvent.pointerDown(el, { button: 0, pointerType: "mouse" });
  fireEvent.mouseDown(el, { button: 0 });
  fireEvent.pointerUp(el, { button: 0, pointerType: "mouse" });
  fireEvent.mouseUp(el, { button: 0 });
  fireEvent.click(el, { button: 0 });
}

/** Waits out the double-click interval, after which a control that wrote takes a new press. */
export function afterDoubleClickInterval(): Promise<void> {
  return act(() => new Promise<void>((resolve) => setTimeout(resolve, DOUBLE_CLICK_INTERVAL_MS + 20)));
}
