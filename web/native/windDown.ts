// The page's part of the program's wind-down. As the program quits, the desktop shell calls the
// page's `__NORVANTA_WIND_DOWN__` and calls it again while it answers false: the first call starts
// every save registered here (what a person typed that is still waiting to be sent: a text inside
// its save delay, a field not yet left), and the answer turns true once they have all ended, saved
// or failed. The shell gives them a bounded time.
import { nativeWindow } from "./globals";

export type WaitingSave = () => Promise<unknown> | void;

const waiting = new Set<WaitingSave>();
let ended: Promise<void> | null = null;
let allEnded = false;

/** Starts every registered save (once); true once they have all ended. */
export function windDown(): boolean {
  if (!ended) {
    const saves = [...waiting].map(async (save) => save());
    allEnded = saves.length === 0;
    ended = Promise.allSettled(saves).then(() => {
      allEnded = true;
    });
  }
  return allEnded;
}

/** Registers a save to run when the program quits; the returned function takes it back. */
export function saveOnWindDown(save: WaitingSave): () => void {
  const win = nativeWindow();
  if (win) win.__NORVANTA_WIND_DOWN__ = windDown;
  waiting.add(save);
  return () => void waiting.delete(save);
}

/** Test hook: forget a wind-down that ran. */
export function resetWindDownForTests(): void {
  ended = null;
  allEnded = false;
}
