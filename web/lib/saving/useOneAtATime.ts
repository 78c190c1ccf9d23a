// One write per intent for a control (or a family of controls that share it): a second press while
// its write runs, within a double-click interval after it ended, or as the repeat of a double click
// sends nothing more (pressGuard.ts). Every control that adds, deletes, completes, saves, moves,
// renames or sends runs its write through this guard.
import { useCallback, useRef, useState } from "react";
import { createPressGuard, isRepeatedPress } from "./pressGuard";

export interface OneAtATime {
  /** True while a run is going on. */
  running: boolean;
  /**
   * Runs `action` unless the guard refuses the press; its result, or undefined when it did not run.
   * `control` names the control when several share the guard (see PressGuard.take).
   */
  run: <T>(action: () => Promise<T>, control?: string) => Promise<T | undefined>;
}

// The event the page is handling right now (the press that called `run`), if any.
function pressInHand(): Event | undefined {
  return typeof window === "undefined" ? undefined : window.event;
}

// The control a press landed on: controls sharing one guard that do not name themselves are told
// apart by their element, so the pause after one control's write holds that control only.
const CONTROL = "button, a[href], input, select, textarea, [role], [tabindex]";
function pressedControl(event: Event | undefined): unknown {
  const target = event?.target;
  if (typeof Element === "undefined" || !(target instanceof Element)) return undefined;
  return target.closest(CONTROL) ?? target;
}

export function useOneAtATime(): OneAtATime {
  // Read at the press itself, before the page has drawn the state of the first run.
  const guard = useRef(createPressGuard());
  const [running, setRunning] = useState(false);
  const run = useCallback(async <T>(action: () => Promise<T>, control?: string): Promise<T | undefined> => {
    const press = pressInHand();
    if (!guard.current.take(performance.now(), isRepeatedPress(press), control ?? pressedControl(press)))
      return undefined;
    setRunning(true);
    try {
      return await action();
    } finally {
      guard.current.end(performance.now());
      setRunning(false);
    }
  }, []);
  return { running, run };
}
