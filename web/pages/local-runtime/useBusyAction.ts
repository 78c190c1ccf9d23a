// The section's one action at a time: its name while it runs (null when idle), and the runner that
// turns a failure into a destructive toast with any secret taken out of the text and the log. Its
// actions are presses of the section's buttons: each runs once per press (useOneAtATime).
import { useState } from "react";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import { toast } from "@/components/toast/useToast";
import { redactSecrets } from "./mcp/draft";
import { errorAsText, shortErrorText } from "./errors";

export type BusyAction = string | null;

/** Logs a failure (secrets redacted) and gives its short text for a toast. */
export function failureText(title: string, err: unknown, secrets: string[] = []) {
  const text = redactSecrets(shortErrorText(err), secrets);
  console.error(`Failed to ${title}:`, redactSecrets(errorAsText(err), secrets));
  return text;
}

export function useBusyAction() {
  const [busy, setBusy] = useState<BusyAction>(null);
  const guard = useOneAtATime();

  /** Runs one action under the busy flag; failures become a destructive toast. */
  const run = async (
    name: string,
    body: () => Promise<void>,
    failTitle: string,
    logName: string,
    secrets: () => string[] = () => [],
  ) => {
    await guard.run(async () => {
      setBusy(name);
      try {
        await body();
      } catch (err) {
        toast({ title: failTitle, description: failureText(logName, err, secrets()), variant: "destructive" });
      } finally {
        setBusy(null);
      }
    }, name);
  };

  return { busy, setBusy, run };
}

export type BusyRunner = ReturnType<typeof useBusyAction>;
