// Whose journal is open: the session sets the signed-in account here at once (this file is all
// the first page loads of the journal), and the journal (journal.ts, loaded with the first page
// that has a field, or after sign-in) follows it. The journal takes the account that is current
// when it is loaded, before any code of the page that loaded it runs, so a field always finds its
// account's journal open; a later sign-in or sign-out reaches it at once.

type Follower = (account: string | null) => void;

let current: string | null = null;
let follower: Follower | null = null;

/** The signed-in account (`null` signed out); the journal, once loaded, opens or closes with it. */
export function setJournalAccount(account: string | null): void {
  current = account;
  follower?.(account);
}

/** The account whose journal should be open now. */
export function journalAccount(): string | null {
  return current;
}

/** The journal's own hook: called with the account now (when one is signed in) and at every change. */
export function followJournalAccount(fn: Follower): void {
  follower = fn;
  if (current !== null) fn(current);
}
