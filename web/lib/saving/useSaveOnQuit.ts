// While the component is shown, `save` runs when the program ends however it ends, and the end
// waits for the promise it returns (within the shell's bounds). It is called as it was last
// rendered. `save` sends what waits for its save delay or a field's leaving, and tries once more
// what failed to save; it answers false when something is still not saved, which the program's log
// then names by `what` (a kind and an id, never the text). It is one more try only: what the
// field holds is in the journal (useJournaledField) until the service confirms it.
import { useEffect, useRef } from "react";
import { saveOnWindDown, type WaitingSave } from "@/native/windDown";

export function useSaveOnQuit(what: string, save: WaitingSave): void {
  const latest = useRef(save);
  latest.current = save;
  useEffect(() => saveOnWindDown(what, () => latest.current()), [what]);
}
