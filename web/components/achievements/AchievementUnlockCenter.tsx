import { lazy, Suspense, useState } from "react";
import { dismissCurrentAchievementUnlock, useAchievementUnlockQueue } from "./queue";

// The overlay (a modal dialog and its layer code) loads when the first achievement is queued; it
// stays mounted after that, so it closes as it opens.
const AchievementUnlockOverlay = lazy(() =>
  import("./AchievementUnlockOverlay").then((m) => ({ default: m.AchievementUnlockOverlay })),
);

/** Shows the first queued achievement. */
export function AchievementUnlockCenter() {
  const queue = useAchievementUnlockQueue();
  const first = queue[0];
  const [wanted, setWanted] = useState(false);
  if (first && !wanted) setWanted(true);
  if (!first && !wanted) return null;
  return (
    <Suspense fallback={null}>
      <AchievementUnlockOverlay
        achievement={first?.achievement ?? null}
        mode={first?.mode ?? "new"}
        open={Boolean(first)}
        remainingCount={queue.length}
        onClose={dismissCurrentAchievementUnlock}
      />
    </Suspense>
  );
}
