// The pages' own replays at a start (lib/saving/startReplays.ts), each loaded only when it runs:
// the Today text view's draft is sent again as the view sends it, whatever page opens first.
import { journalKeys } from "@/lib/saving/journalRules";
import { addStartReplay } from "@/lib/saving/startReplays";

export function namePageReplays(): void {
  addStartReplay(journalKeys.checklist(), () =>
    import("@/pages/today/text-view/replayDraft").then(
      ({ replayChecklistDraft }) =>
        () =>
          replayChecklistDraft(),
    ),
  );
}
