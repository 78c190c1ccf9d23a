// One call joins a field to the journal: while the field holds a typed value that differs from the
// service's copy, that value is in the journal (on disk within its write delay); when the field
// holds the service's copy again, its entry goes. The entry found when the field's page mounts is
// handed to `onFound` once the service's copy is known: "resend" when the service still holds the
// copy it was typed over, "conflict" when that copy changed meanwhile; one the service already
// holds just goes. The field's own save confirms its value (`journalConfirm`) once the service took it.
import { useEffect, useRef } from "react";
import { journalDrop, journalEntry, journalConfirm, journalReady, journalWrite } from "./journal";
import { replayOf, sameValue, type JournalEntry } from "./journalRules";

export type FoundEntry<T> = (entry: JournalEntry<T>, replay: "resend" | "conflict") => void;

/**
 * `key` names the field (null: no field yet), `typed` what it holds while edited (null: not being
 * edited), `served` the service's copy (undefined: not loaded yet).
 */
export function useJournaledField<T>(
  key: string | null,
  typed: T | null,
  served: T | undefined,
  onFound?: FoundEntry<T>,
): void {
  const found = useRef(onFound);
  found.current = onFound;
  const servedRef = useRef(served);
  servedRef.current = served;

  useEffect(() => {
    if (key === null || typed === null || served === undefined) return;
    if (sameValue(typed, served)) void journalDrop(key);
    else journalWrite(key, typed, served);
  }, [key, typed, served]);

  const loaded = served !== undefined;
  useEffect(() => {
    if (key === null || !loaded) return;
    let live = true;
    void journalReady().then(() => {
      const entry = journalEntry<T>(key);
      if (!live || !entry) return;
      const replay = replayOf(entry, servedRef.current);
      if (replay === "settled") void journalConfirm(key, entry.value);
      else found.current?.(entry, replay);
    });
    return () => {
      live = false;
    };
  }, [key, loaded]);
}
