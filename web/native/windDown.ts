// The page's part of the program's wind-down. However the program ends, the desktop shell calls
// the page's `__NORVANTA_WIND_DOWN__(round)` and calls it again while its answer says the saves still
// run: the first call of a round starts every save registered here (what a person typed that is not
// on the service yet: a text inside its save delay, a field not yet left, an edit whose save
// failed, which gets one more try), and the answer says once they have all ended, saved or not.
// It also names what is still not saved (a kind and an id, never what was typed), for the log.
// The shell gives them a bounded time; a later round (another wind-down) starts them again.
// Nothing depends on a round finishing: what was typed is in the journal on disk already
// (lib/saving/journal.ts), which the next start sends again; the round only tries once more.
import { nativeWindow } from "./globals";

/** Saves what waits; resolves (or answers) false when something is still not saved. */
export type WaitingSave = () => Promise<boolean | void> | boolean | void;

/** The answer to the shell: whether every save ended, and what is not saved (or still saving). */
export interface WindDownReport {
  ended: boolean;
  unsaved: string[];
}

interface Registration {
  what: string;
  save: WaitingSave;
}

interface Round {
  id: number;
  running: number;
  unsaved: Map<Registration, string>;
}

const waiting = new Set<Registration>();
let current: Round | null = null;

function startRound(id: number): Round {
  const round: Round = { id, running: 0, unsaved: new Map() };
  for (const registration of waiting) {
    round.running += 1;
    round.unsaved.set(registration, registration.what);
    void (async () => {
      let saved = false;
      try {
        saved = (await registration.save()) !== false;
      } catch (err) {
        console.error("Failed to save before quitting:", err);
      }
      if (saved) round.unsaved.delete(registration);
      round.running -= 1;
    })();
  }
  return round;
}

/** Starts every registered save once per round; says whether they all ended and what is not saved. */
export function windDown(round = 0): WindDownReport {
  if (!current || current.id !== round) current = startRound(round);
  return { ended: current.running === 0, unsaved: [...new Set(current.unsaved.values())] };
}

/**
 * Registers a save to run when the program ends; `what` names what it keeps for the log (a kind
 * and an id, never the text). The returned function takes it back.
 */
export function saveOnWindDown(what: string, save: WaitingSave): () => void {
  const win = nativeWindow();
  if (win) win.__NORVANTA_WIND_DOWN__ = windDown;
  const registration = { what, save };
  waiting.add(registration);
  return () => void waiting.delete(registration);
}

/** Test hook: forget a wind-down that ran. */
export function resetWindDownForTests(): void {
  current = null;
}
