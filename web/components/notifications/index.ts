export { NotificationDropdown } from "./NotificationDropdown";
export { NotificationListModal } from "./NotificationListModal";
export {
  NATIVE_REMINDER_SYNC_EVENT,
  checkNotificationPermission,
  requestNotificationPermission,
  sendNotification,
  shouldUseNativeScheduledNotifications,
  syncNativeScheduledReminders,
} from "./reminders";
export { openNotificationStream } from "./stream";
