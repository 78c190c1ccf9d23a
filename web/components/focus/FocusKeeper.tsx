// Mounted once for the whole page: remembers the focus and the presses, and keeps the focus off
// the body when the control that holds it goes away.
import { useEffect } from "react";
import { watchFocusAndPresses } from "./history";
import { keepFocusOffTheBody } from "./keepFocus";

export function FocusKeeper() {
  useEffect(() => {
    const stopWatching = watchFocusAndPresses();
    const stopKeeping = keepFocusOffTheBody();
    return () => {
      stopKeeping();
      stopWatching();
    };
  }, []);
  return null;
}
