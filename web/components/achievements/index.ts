export { AchievementUnlockCenter } from "./AchievementUnlockCenter";
export { AchievementUnlockOverlay } from "./AchievementUnlockOverlay";
export { AchievementNotificationBridge } from "./AchievementNotificationBridge";
export {
  dismissCurrentAchievementUnlock,
  enqueueAchievementUnlocks,
  replayAchievementUnlock,
  useAchievementUnlockQueue,
} from "./queue";
