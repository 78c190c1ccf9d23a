// While the component is shown, `save` runs when the program quits, and the quit waits for the
// promise it returns (within the shell's bounds). It is called as it was last rendered.
import { useEffect, useRef } from "react";
import { saveOnWindDown, type WaitingSave } from "@/native/windDown";

export function useSaveOnQuit(save: WaitingSave): void {
  const latest = useRef(save);
  latest.current = save;
  useEffect(() => saveOnWindDown(() => latest.current()), []);
}
