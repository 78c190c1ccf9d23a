import { AchievementUnlockOverlay } from "./AchievementUnlockOverlay";
import { dismissCurrentAchievementUnlock, useAchievementUnlockQueue } from "./queue";

/** Shows the first queued achievement. */
export function AchievementUnlockCenter() {
  const queue = useAchievementUnlockQueue();
  const first = queue[0];
  return (
    <AchievementUnlockOverlay
      achievement={first?.achievement ?? null}
      mode={first?.mode ?? "new"}
      open={Boolean(first)}
      remainingCount={queue.length}
      onClose={dismissCurrentAchievementUnlock}
    />
  );
}
