// One run of an action at a time: a save or submit button pressed again (a double click, a second
// Enter) while its request runs sends nothing more.
import { useCallback, useRef, useState } from "react";

export interface OneAtATime {
  /** True while a run is going on. */
  running: boolean;
  /** Runs `action` unless a run is going on; its result, or undefined when it did not run. */
  run: <T>(action: () => Promise<T>) => Promise<T | undefined>;
}

export function useOneAtATime(): OneAtATime {
  // The flag is read at the press itself, before the page has drawn the state of the first run.
  const busy = useRef(false);
  const [running, setRunning] = useState(false);
  const run = useCallback(async <T>(action: () => Promise<T>): Promise<T | undefined> => {
    if (busy.current) return undefined;
    busy.current = true;
    setRunning(true);
    try {
      return await action();
    } finally {
      busy.current = false;
      setRunning(false);
    }
  }, []);
  return { running, run };
}
