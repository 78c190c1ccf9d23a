// In-app notifications: list, reminders, read marks, and the live notification stream.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, HttpError, validationError, queryValidationError } from '../http/reply.mjs';
import { frame, comment, openEventStream } from '../http/sse.mjs';
import { userNotifications, notificationView } from '../store/notifications.mjs';
import { now } from '../store/store.mjs';
import { intQuery } from './tasks.mjs';

const KEEP_ALIVE_MS = 15000;

function boolQuery(query, key) {
  const raw = query.get(key);
  if (raw === null || raw === '') return false;
  if (raw === 'true') return true;
  if (raw === 'false') return false;
  throw queryValidationError(key, 'Expected true or false', 'bool_parsing');
}

function list(ctx) {
  const unreadOnly = boolQuery(ctx.query, 'unread_only');
  const limit = intQuery(ctx.query, 'limit', 20, 0, 200);
  const offset = intQuery(ctx.query, 'offset', 0, 0, 1e9);
  const all = userNotifications(ctx.store, ctx.user.id);
  const shown = unreadOnly ? all.filter((n) => !n.is_read) : all;
  return json({
    notifications: shown.slice(offset, offset + limit).map(notificationView),
    unread_count: all.filter((n) => !n.is_read).length,
  });
}

function unreadCount(ctx) {
  return json({ unread_count: userNotifications(ctx.store, ctx.user.id).filter((n) => !n.is_read).length });
}

// Upcoming reminders: open tasks scheduled within the horizon.
function nativeReminders(ctx) {
  const limit = intQuery(ctx.query, 'limit', 32, 1, 200);
  const horizonHours = intQuery(ctx.query, 'horizon_hours', 72, 1, 24 * 31);
  const from = now(ctx.store);
  const until = from + horizonHours * 3600 * 1000;
  const reminders = [...ctx.store.tasks.values()]
    .filter((t) => t.user_id === ctx.user.id && t.scheduled_at && t.status !== 'completed' && t.status !== 'archived')
    .filter((t) => {
      const at = Date.parse(t.scheduled_at);
      return at >= from && at <= until;
    })
    .sort((a, b) => Date.parse(a.scheduled_at) - Date.parse(b.scheduled_at))
    .slice(0, limit)
    .map((t) => ({
      id: `rem_${t.id}_${Date.parse(t.scheduled_at)}`,
      task_id: t.id,
      title: t.title,
      message: 'It is time to start.',
      scheduled_fire_at: t.scheduled_at,
      channel: 'task-reminder',
    }));
  return json({ reminders });
}

function markRead(ctx) {
  const ids = ctx.body.notification_ids;
  if (ids !== null && ids !== undefined && (!Array.isArray(ids) || ids.some((id) => typeof id !== 'string'))) {
    throw validationError('notification_ids', 'Expected a list of ids or null', 'list_type');
  }
  for (const n of userNotifications(ctx.store, ctx.user.id)) {
    if (ids === null || ids === undefined || ids.includes(n.id)) n.is_read = true;
  }
  return noContent();
}

function markOneRead(ctx) {
  const n = ctx.store.notifications.get(ctx.params.id);
  if (!n || n.user_id !== ctx.user.id) throw new HttpError(404, 'notification_not_found');
  n.is_read = true;
  return noContent();
}

// The live stream: "connected" first, then one "notification" event per new notification;
// comment lines keep the connection open.
function stream(ctx) {
  const { res, store, user } = ctx;
  openEventStream(res);
  res.write(frame({ event: 'connected', data: { user_id: user.id } }));
  const listener = {
    userId: user.id,
    openedAt: Date.now(),
    send(notification) {
      res.write(frame({ id: notification.id, event: 'notification', data: notification }));
    },
    close() {
      res.end();
    },
  };
  const timer = setInterval(() => res.write(comment('keep-alive')), KEEP_ALIVE_MS);
  timer.unref();
  store.notificationListeners.add(listener);
  res.on('close', () => {
    clearInterval(timer);
    store.notificationListeners.delete(listener);
  });
}

export function notificationRoutes() {
  return [
    compileRoute('GET', '/notifications', list),
    compileRoute('GET', '/notifications/unread-count', unreadCount),
    compileRoute('GET', '/notifications/native-reminders', nativeReminders),
    compileRoute('POST', '/notifications/read', markRead),
    compileRoute('POST', '/notifications/read/:id', markOneRead),
    compileRoute('GET', '/notifications/stream', stream, { stream: true }),
  ];
}
