// The journal of what was typed, the page's side: every field whose value goes to the service puts
// what was typed here, and it stays on disk until the service confirms that value. The page cannot
// write files itself (and the engine's storage is not written out durably): the desktop shell's
// "journal_*" commands keep one file per account. Writes leave the typing path: a key press only
// records the value here, and the file is written within WRITE_DELAY_MS of the last key.
// Outside the desktop shell (a plain browser) the tab's session storage stands in for the file.
import { invoke, native_runtime_available } from "@/native/bridge";
import { saveOnWindDown } from "@/native/windDown";
import { followJournalAccount } from "./journalAccount";
import { sameValue, type JournalEntry } from "./journalRules";

export const WRITE_DELAY_MS = 100;

interface Backend {
  read(account: string): Promise<Record<string, JournalEntry>>;
  put(account: string, key: string, entry: JournalEntry): Promise<void>;
  confirm(account: string, key: string, value: unknown): Promise<void>;
}

const nativeBackend: Backend = {
  async read(account) {
    const reply = await invoke<{ entries?: Record<string, JournalEntry> }>("journal_read", { account });
    return reply?.entries ?? {};
  },
  async put(account, key, entry) {
    await invoke("journal_put", { account, key, value: entry.value, base: entry.base ?? null });
  },
  async confirm(account, key, value) {
    await invoke("journal_confirm", { account, key, value });
  },
};

function sessionKey(account: string) {
  return `journal:${account}`;
}

function sessionRead(account: string): Record<string, JournalEntry> {
  try {
    const raw = window.sessionStorage.getItem(sessionKey(account));
    const parsed = raw ? (JSON.parse(raw) as unknown) : null;
    return parsed && typeof parsed === "object" ? (parsed as Record<string, JournalEntry>) : {};
  } catch {
    return {};
  }
}

function sessionWrite(account: string, entries: Record<string, JournalEntry>) {
  try {
    if (Object.keys(entries).length === 0) window.sessionStorage.removeItem(sessionKey(account));
    else window.sessionStorage.setItem(sessionKey(account), JSON.stringify(entries));
  } catch {
    // A storage that cannot be reached keeps the entries of this page's life only.
  }
}

const sessionBackend: Backend = {
  read: async (account) => sessionRead(account),
  put: async (account, key, entry) => sessionWrite(account, { ...sessionRead(account), [key]: entry }),
  confirm: async (account, key, value) => {
    const entries = sessionRead(account);
    if (entries[key] && sameValue(entries[key].value, value)) delete entries[key];
    sessionWrite(account, entries);
  },
};

let backendOverride: Backend | null = null;
function backend(): Backend {
  return backendOverride ?? (native_runtime_available() ? nativeBackend : sessionBackend);
}

interface Opened {
  account: string;
  /** What is on disk or on its way there, by key. */
  entries: Map<string, JournalEntry>;
  loaded: Promise<void>;
  timers: Map<string, ReturnType<typeof setTimeout>>;
  /** Per key, the writes and confirmations in the order they were made. */
  chains: Map<string, Promise<void>>;
  /** What the file holds, by key, as far as this page wrote or read it. */
  written: Map<string, unknown>;
}

let opened: Opened | null = null;
let takeBackWindDown: (() => void) | null = null;

function chain(journal: Opened, key: string, work: () => Promise<void>): Promise<void> {
  const next = (journal.chains.get(key) ?? Promise.resolve()).then(work).catch((err: unknown) => {
    // The entry stays in memory and is written again with the next key or confirmation.
    console.error("Failed to write the journal:", err instanceof Error ? err.message : String(err));
  });
  journal.chains.set(key, next);
  return next;
}

/** Opens the journal of the signed-in account (the entries of no other account are ever read). */
export function openJournal(account: string): Promise<void> {
  if (opened?.account === account) return opened.loaded;
  const journal: Opened = {
    account,
    entries: new Map(),
    loaded: Promise.resolve(),
    timers: new Map(),
    chains: new Map(),
    written: new Map(),
  };
  opened = journal;
  journal.loaded = backend()
    .read(account)
    .then((entries) => {
      for (const [key, entry] of Object.entries(entries)) {
        if (!entry || !("value" in entry)) continue;
        journal.written.set(key, entry.value);
        if (!journal.entries.has(key)) journal.entries.set(key, entry);
      }
    })
    .catch((err: unknown) => console.error("Failed to read the journal:", err instanceof Error ? err.message : err));
  // The wind-down writes at once what waits for its delay (it depends on nothing else here).
  takeBackWindDown?.();
  takeBackWindDown = saveOnWindDown("journal", () => journalFlush());
  return journal.loaded;
}

/** Signed out: the journal of the account stays on disk for its next sign-in. */
export function closeJournal(): void {
  if (opened) void journalFlush(opened);
  opened = null;
}

// The session's account, from the moment this file is loaded.
followJournalAccount((account) => (account === null ? closeJournal() : void openJournal(account)));

/** Ends once the open journal is read (at once when none is open: nobody is signed in). */
export function journalReady(): Promise<void> {
  return opened ? opened.loaded : Promise.resolve();
}

/** The journal's entry of `key` (after journalReady), or undefined. */
export function journalEntry<T = unknown>(key: string): JournalEntry<T> | undefined {
  return opened?.entries.get(key) as JournalEntry<T> | undefined;
}

function putLatest(journal: Opened, key: string) {
  const latest = journal.entries.get(key);
  if (!latest) return;
  void chain(journal, key, async () => {
    await backend().put(journal.account, key, latest);
    journal.written.set(key, latest.value);
  });
}

/** The keys of the entries that start with `prefix`. */
export function journalKeysWith(prefix: string): string[] {
  return [...(opened?.entries.keys() ?? [])].filter((key) => key.startsWith(prefix));
}

/**
 * Records what was typed into the field `key` over the service's copy `base` (kept from the edit's
 * first value); written off the typing path.
 */
export function journalWrite(key: string, value: unknown, base: unknown): void {
  const journal = opened;
  if (!journal) return;
  const known = journal.entries.get(key);
  // The base stays the service's copy the edit was first typed over, until the entry goes.
  const entry = { value, base: known ? known.base : (base ?? null) };
  // A key press costs this much and no more: no copy, no comparison of long texts.
  if (known && known.value === value) return;
  journal.entries.set(key, entry);
  const waiting = journal.timers.get(key);
  if (waiting) clearTimeout(waiting);
  journal.timers.set(
    key,
    setTimeout(() => {
      journal.timers.delete(key);
      putLatest(journal, key);
    }, WRITE_DELAY_MS),
  );
}

/** The service confirmed `value` for `key`: the entry goes when it still holds that value. */
export function journalConfirm(key: string, value: unknown): Promise<void> {
  const journal = opened;
  if (!journal) return Promise.resolve();
  const known = journal.entries.get(key);
  if (known && !sameValue(known.value, value)) return Promise.resolve();
  journal.entries.delete(key);
  const waiting = journal.timers.get(key);
  if (waiting) clearTimeout(waiting);
  journal.timers.delete(key);
  // What the file holds of this field is an older value of the same edit: it goes too, unless
  // something was typed again meanwhile (whose write then replaces it).
  return chain(journal, key, async () => {
    if (journal.entries.has(key) || !journal.written.has(key)) return;
    await backend().confirm(journal.account, key, journal.written.get(key));
    journal.written.delete(key);
  });
}

/** The field holds the service's copy again (its edit taken back): whatever it recorded goes. */
export function journalDrop(key: string): Promise<void> {
  return journalConfirm(key, opened?.entries.get(key)?.value);
}

/** Writes at once what waits for its delay; ends once every write so far is on disk. */
export async function journalFlush(journal = opened): Promise<void> {
  if (!journal) return;
  for (const [key, timer] of journal.timers) {
    clearTimeout(timer);
    putLatest(journal, key);
  }
  journal.timers.clear();
  await Promise.all(journal.chains.values());
}

/** Test hook: another backend (null: the real one), and no journal open. */
export function resetJournalForTests(replacement: Backend | null = null): void {
  backendOverride = replacement;
  opened = null;
  takeBackWindDown?.();
  takeBackWindDown = null;
}
export type { Backend as JournalBackend };
