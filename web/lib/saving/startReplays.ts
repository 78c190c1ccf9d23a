// The start's replay of the journal for the entries whose save follows a page's own rules (the
// Today text view's draft is sent as the view sends it): app/ names each such entry's replay here,
// loaded only when it runs; the session runs them at every sign-in, whatever page opens first; and
// the page that owns the entry waits for its replay before it reads the service's copy, so the
// replay and the page never both send one entry.
// This file is loaded with the first page: it holds no replay's code.

type Replay = () => Promise<void>;

const loaders = new Map<string, () => Promise<Replay>>();
const running = new Map<string, Promise<void>>();
let replayedFor: string | null = null;

/** The replay of the journal's entry `key`, loaded when a start runs it. */
export function addStartReplay(key: string, load: () => Promise<Replay>): void {
  loaders.set(key, load);
}

/**
 * Runs each named replay for the account just signed in (once per account and page life), while
 * `current()` still says the account is signed in.
 */
export function runStartReplays(account: string, current: () => boolean): void {
  if (replayedFor === account) return;
  replayedFor = account;
  for (const [key, load] of loaders) {
    const run = load()
      .then((replay) => (current() ? replay() : undefined))
      .catch((err: unknown) =>
        // Not sent now: the entry stays in the journal, for its page or the next start.
        console.error("Failed to send the journal again:", err instanceof Error ? err.message : String(err)),
      );
    running.set(key, run);
  }
}

/** The start's replay of `key`, which ends once it has ended; null when none was run. */
export function startReplayed(key: string): Promise<void> | null {
  return running.get(key) ?? null;
}

/** Test hook: no replay named, none run. */
export function resetStartReplaysForTests(): void {
  loaders.clear();
  running.clear();
  replayedFor = null;
}
