// The rule behind every control that writes: one press, one write. A press counts only when the
// control's write is not running, the last write of the same control ended at least a double-click
// interval ago (a fast request must not free the control before the second press of a double
// click), and the press is not itself the second or later press of a multi-click or a key's repeat:
// a control that slid under the pointer after the first press (the next card after a delete) gets
// that press and must not take it. "The same control" is the same kind of control in a list (every
// step's delete button is one control): the row that slid up is a new element, the intent is not.

/** The window systems' usual double-click interval; presses closer than this are one intent. */
export const DOUBLE_CLICK_INTERVAL_MS = 500;

/** When each control's last write ended, shared by the guards that must see each other's writes. */
export type RecentWrites = Map<unknown, number>;

export interface PressGuard {
  /**
   * Whether a write may start now for a press that is (or is not) a repeated press; marks it running.
   * Controls sharing a guard may name themselves (`control`): the interval after a write then holds
   * only that control, while a running write still holds them all.
   */
  take(now: number, repeatedPress: boolean, control?: unknown): boolean;
  /** The write that was taken has ended. */
  end(now: number): void;
  /** Whether a write runs, and for which control. */
  running(): { control: unknown } | null;
}

export function createPressGuard(interval = DOUBLE_CLICK_INTERVAL_MS, recent: RecentWrites = new Map()): PressGuard {
  let current: { control: unknown } | null = null;
  return {
    take(now, repeatedPress, control) {
      if (current || repeatedPress) return false;
      const ended = recent.get(control);
      if (ended !== undefined && now - ended < interval) return false;
      current = { control };
      return true;
    },
    end(now) {
      if (current) recent.set(current.control, now);
      current = null;
    },
    running: () => current,
  };
}

/**
 * Whether the event being handled is a press that repeats the one before it: the second or later
 * click of a double or triple click (the engine counts them by time and place, whatever lies under
 * the pointer now), or a key held down. A click made with the keyboard counts none.
 */
export function isRepeatedPress(event: Event | undefined): boolean {
  if (typeof MouseEvent !== "undefined" && event instanceof MouseEvent) return event.detail > 1;
  if (typeof KeyboardEvent !== "undefined" && event instanceof KeyboardEvent) return event.repeat;
  return false;
}
