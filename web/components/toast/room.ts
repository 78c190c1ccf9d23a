// Room for the toast area inside an open modal. While a modal that asks for room is open, the toast
// area sits at the top of the window and its height is published as the CSS variable `--toast-room`;
// the modal pads its top by that much (`TOAST_ROOM_STYLE`), so no toast lies over its controls.
import { useEffect } from "react";
import type { CSSProperties } from "react";

let askers = 0;

export const TOAST_ROOM_VARIABLE = "--toast-room";
export const TOAST_ROOM_STYLE: CSSProperties = { paddingTop: `var(${TOAST_ROOM_VARIABLE}, 0px)` };

export function toastRoomWanted(): boolean {
  return askers > 0;
}

/** Asks for room while `active` (an open modal). */
export function useToastRoom(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    askers += 1;
    return () => {
      askers -= 1;
    };
  }, [active]);
}
