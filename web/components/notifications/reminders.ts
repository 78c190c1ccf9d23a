// The reminder module: system notifications through the notification module (or the browser's
// Notification API), the permission checks, and on phones the natively scheduled reminders.
import { invoke, native_runtime_available } from "@/native/bridge";
import { isNotificationPreferenceEnabled } from "@/api/runtimePreferences";
import {
  NATIVE_REMINDER_SYNC_EVENT,
  setNativeReminderScheduler,
  shouldUseNativeScheduledNotifications,
  type ScheduledReminder,
} from "@/api/reminderSync";
import { ensureNotificationChannel } from "./channels";
import { nativeReminderNotificationId } from "./nativeId";

export { NATIVE_REMINDER_SYNC_EVENT, shouldUseNativeScheduledNotifications };
export type { ScheduledReminder };

export const NATIVE_REMINDER_IDS_KEY = "norvanta:native-reminder-ids";
const DEFAULT_CHANNEL = "task-reminder";

type NativePermission = "granted" | "denied" | "default";
let nativePermission: NativePermission | undefined;

function permissionOf(answer: unknown): NativePermission {
  if (answer === true || answer === "granted") return "granted";
  if (answer === false || answer === "denied") return "denied";
  return "default";
}

async function nativePermissionState(): Promise<NativePermission> {
  if (nativePermission === undefined || nativePermission === "default") {
    nativePermission = permissionOf(await invoke<unknown>("plugin:notification|is_permission_granted"));
  }
  return nativePermission;
}

function browserNotification(): typeof Notification | undefined {
  return typeof window !== "undefined" && "Notification" in window ? window.Notification : undefined;
}

export async function checkNotificationPermission(): Promise<string> {
  if (native_runtime_available()) return (await nativePermissionState()) === "granted" ? "granted" : "default";
  const api = browserNotification();
  return api ? api.permission : "denied";
}

export async function requestNotificationPermission(): Promise<string> {
  if (native_runtime_available()) {
    if ((await nativePermissionState()) === "granted") return "granted";
    nativePermission = permissionOf(await invoke<unknown>("plugin:notification|request_permission"));
    return nativePermission === "granted" ? "granted" : "denied";
  }
  const api = browserNotification();
  return api ? api.requestPermission() : "denied";
}

export interface SystemNotification {
  title: string;
  body?: string;
  icon?: string;
  channelId?: string;
}

export async function sendNotification({ title, body, icon, channelId }: SystemNotification): Promise<boolean> {
  if (!isNotificationPreferenceEnabled()) return false;
  let permission = await checkNotificationPermission();
  if (permission !== "granted") permission = await requestNotificationPermission();
  if (permission !== "granted") return false;
  if (native_runtime_available()) {
    if (channelId) await ensureNotificationChannel(channelId);
    void invoke("plugin:notification|notify", { options: { title, body, icon, channelId } }).catch(() => {});
    return true;
  }
  const api = browserNotification();
  if (!api) return false;
  new api(title, { body, icon });
  return true;
}

function readStoredIds(): number[] {
  try {
    const parsed: unknown = JSON.parse(window.localStorage.getItem(NATIVE_REMINDER_IDS_KEY) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((v): v is number => Number.isInteger(v)) : [];
  } catch {
    return [];
  }
}

function storeIds(ids: Iterable<number>): void {
  try {
    window.localStorage.setItem(NATIVE_REMINDER_IDS_KEY, JSON.stringify([...ids]));
  } catch {
    // a full or blocked storage only costs a stale cancel later
  }
}

async function cancel(ids: number[]): Promise<void> {
  if (!ids.length) return;
  await invoke("plugin:notification|cancel", { notifications: ids }).catch(() => {});
}

/** Phones only: schedules the upcoming reminders natively and cancels the ones no longer wanted. */
export async function syncNativeScheduledReminders(reminders: ScheduledReminder[]): Promise<void> {
  if (!shouldUseNativeScheduledNotifications()) return;
  const stored = readStoredIds();
  if (!isNotificationPreferenceEnabled()) {
    await cancel(stored);
    storeIds([]);
    return;
  }
  const wanted = new Set(reminders.map((r) => nativeReminderNotificationId(r.id)));
  await cancel(stored.filter((id) => !wanted.has(id)));
  const kept = new Set(stored.filter((id) => wanted.has(id)));
  if ((await checkNotificationPermission()) !== "granted") {
    storeIds(kept);
    return;
  }
  for (const r of reminders) {
    const id = nativeReminderNotificationId(r.id);
    const channelId = r.channelId || DEFAULT_CHANNEL;
    try {
      await ensureNotificationChannel(channelId);
      await cancel([id]);
      await invoke("plugin:notification|notify", {
        options: {
          id,
          title: r.title,
          ...(r.message ? { body: r.message } : {}),
          channelId,
          schedule: { at: { date: r.scheduledFireAt, repeating: false, allowWhileIdle: true } },
          autoCancel: true,
          extra: { origin: "task_reminder", task_id: r.taskId, reminder_id: r.id },
        },
      });
      kept.add(id);
    } catch (err) {
      console.warn("Failed to schedule native reminder:", r.id, err);
    }
  }
  storeIds(kept);
}

setNativeReminderScheduler(syncNativeScheduledReminders);

/** Test hook: forget the page-wide permission. */
export function resetNotificationPermissionForTests(): void {
  nativePermission = undefined;
}
