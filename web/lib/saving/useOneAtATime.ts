// One write per intent for a control (or a family of controls that share it): a second press while
// its write runs, within a double-click interval after it ended, or as the repeat of a double click
// sends nothing more (pressGuard.ts). Every control that adds, deletes, completes, saves, moves,
// renames or sends runs its write through this guard. A press of another control of the family while
// a write runs is not dropped: it runs once that write has ended.
import { useCallback, useEffect, useRef, useState } from "react";
import { createPressGuard, isRepeatedPress, type RecentWrites } from "./pressGuard";

export interface OneAtATime {
  /** True while a run is going on. */
  running: boolean;
  /**
   * Runs `action` unless the guard refuses the press; its result, or undefined when it did not run.
   * `control` names the control when several share the guard (see PressGuard.take).
   */
  run: <T>(action: () => Promise<T>, control?: string) => Promise<T | undefined>;
}

// Every guard of the page sees every write: a list whose rows each have their own guard is still
// one list (the row that slid under the pointer after a delete takes no second delete). What it
// holds belongs to the controls shown: it is dropped once no guard is mounted.
const recentWrites: RecentWrites = new Map();
let mountedGuards = 0;

// The event the page is handling right now (the press that called `run`), if any.
function pressInHand(): Event | undefined {
  return typeof window === "undefined" ? undefined : window.event;
}

// The control a press landed on. Controls sharing one guard that do not name themselves are told
// apart by their kind (the test id every row's copy of the control carries), else by their element.
const CONTROL = "button, a[href], input, select, textarea, [role], [tabindex]";
function pressedControl(event: Event | undefined): unknown {
  const target = event?.target;
  if (typeof Element === "undefined" || !(target instanceof Element)) return undefined;
  const control = target.closest(CONTROL) ?? target;
  return control.getAttribute("data-testid") ?? control;
}

export function useOneAtATime(): OneAtATime {
  // Read at the press itself, before the page has drawn the state of the first run.
  const guard = useRef(createPressGuard(undefined, recentWrites));
  const idle = useRef<Promise<unknown>>(Promise.resolve());
  const waiting = useRef(new Set<unknown>());
  const [running, setRunning] = useState(false);
  useEffect(() => {
    mountedGuards += 1;
    return () => {
      mountedGuards -= 1;
      if (mountedGuards === 0) recentWrites.clear();
    };
  }, []);
  const run = useCallback(async <T>(action: () => Promise<T>, control?: string): Promise<T | undefined> => {
    const press = pressInHand();
    const repeated = isRepeatedPress(press);
    const which = control ?? pressedControl(press);
    if (!guard.current.take(performance.now(), repeated, which)) {
      // Another control pressed while a write runs: its press waits for that write (once).
      const busy = guard.current.running();
      if (repeated || !busy || busy.control === which || waiting.current.has(which)) return undefined;
      waiting.current.add(which);
      try {
        while (guard.current.running()) await idle.current.catch(() => undefined);
      } finally {
        waiting.current.delete(which);
      }
      if (!guard.current.take(performance.now(), false, which)) return undefined;
    }
    setRunning(true);
    const work = (async () => {
      try {
        return await action();
      } finally {
        guard.current.end(performance.now());
        setRunning(false);
      }
    })();
    idle.current = work;
    return work;
  }, []);
  return { running, run };
}
