// One tab stop for a group of controls (tabs, radios, options): the arrow keys move the focus inside
// the group, Home and End go to its first and last control, and both ends wrap around.
import type { KeyboardEvent } from "react";

export type Orientation = "horizontal" | "vertical" | "both";

const FORWARD: Record<Orientation, string[]> = {
  horizontal: ["ArrowRight"],
  vertical: ["ArrowDown"],
  both: ["ArrowRight", "ArrowDown"],
};
const BACKWARD: Record<Orientation, string[]> = {
  horizontal: ["ArrowLeft"],
  vertical: ["ArrowUp"],
  both: ["ArrowLeft", "ArrowUp"],
};

/** The index the key moves to among `count` controls from `index`, or null when the key is not one of the group's. */
export function movedIndex(key: string, index: number, count: number, orientation: Orientation): number | null {
  if (count <= 0) return null;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  if (FORWARD[orientation].includes(key)) return index < 0 ? 0 : (index + 1) % count;
  if (BACKWARD[orientation].includes(key)) return index < 0 ? count - 1 : (index - 1 + count) % count;
  return null;
}

/** Marks a control of a roving group (the group finds its own controls by it). */
export const ROVING_ITEM = { "data-roving-item": "" } as const;

/**
 * The group's key handler: moves the focus to the control the key points at and, when `select` is
 * true (tabs, radios; tabs whose panel takes the focus choose on Enter or Space instead), chooses
 * it as well.
 */
export function rovingKeyDown(e: KeyboardEvent<HTMLElement>, orientation: Orientation, select: boolean): void {
  const group = e.currentTarget;
  // A group that is saving a choice (aria-busy) reads as disabled but still moves and takes a
  // choice, which it keeps until the save is done.
  const busy = group.getAttribute("aria-busy") === "true";
  const items = [...group.querySelectorAll<HTMLElement>("[data-roving-item]")].filter(
    (el) =>
      el.closest("[data-roving-group]") === group &&
      !el.matches(":disabled") &&
      (busy || el.getAttribute("aria-disabled") !== "true"),
  );
  const current = items.findIndex((el) => el.contains(document.activeElement));
  const next = movedIndex(e.key, current, items.length, orientation);
  if (next === null) return;
  e.preventDefault();
  items[next].focus();
  if (select) items[next].click();
}
