// In-app notifications and the live listeners of the notification stream.
import { newId, nowIso } from './store.mjs';

export function notifyUser(store, userId, { type, title, message = null, payload = {} }) {
  const notification = {
    id: newId('ntf'),
    user_id: userId,
    type,
    title,
    message,
    payload,
    is_read: false,
    created_at: nowIso(store),
  };
  store.notifications.set(notification.id, notification);
  for (const listener of store.notificationListeners) {
    if (listener.userId === userId) listener.send(notificationView(notification));
  }
  return notification;
}

export function notificationView(n) {
  const { user_id: _u, ...rest } = n;
  return rest;
}

export function userNotifications(store, userId) {
  return [...store.notifications.values()].filter((n) => n.user_id === userId).reverse();
}
