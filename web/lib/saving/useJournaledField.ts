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
  // The key whose entry was looked at: until then a field that shows the service's copy (as it
  // does when it mounts) takes nothing away from the journal.
  const checked = useRef<string | null>(null);

  useEffect(() => {
    if (key === null || typed === null || served === undefined) return;
    if (!sameValue(typed, served)) journalWrite(key, typed, served);
    else if (checked.current === key) void journalDrop(key);
  }, [key, typed, served]);

  const loaded = served !== undefined;
  useEffect(() => {
    if (key === null || !loaded) return;
    let live = true;
    void journalReady().then(() => {
      if (!live) return;
      checked.current = key;
      const entry = journalEntry<T>(key);
      if (!entry) return;
      const replay = replayOf(entry, servedRef.current);
      if (replay === "settled") void journalConfirm(key, entry.value);
      else found.current?.(entry, replay);
    });
    return () => {
      live = false;
    };
  }, [key, loaded]);
}
