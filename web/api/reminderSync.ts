// Reminder re-sync after a task write: tells the native sync bridge and, on phones inside the native
// runtime, re-schedules the native reminders.
import { mobile_platform, native_runtime_available } from "@/native/bridge";
import { apiRequest } from "./client";
import { ensureRuntimeUserSettings } from "./runtimePreferences";
import { readPreferences } from "./preferencesRead";
import type { NativeReminder } from "@/model/types";

export const NATIVE_REMINDER_SYNC_EVENT = "norvanta:native-reminder-sync-request";

export interface ScheduledReminder {
  id: string;
  taskId: string;
  title: string;
  message: string;
  scheduledFireAt: string;
  channelId: string;
}

/** A reminder of the service as the native scheduler takes it. */
export function scheduledReminderOf(r: NativeReminder): ScheduledReminder {
  return {
    id: r.id,
    taskId: r.task_id,
    title: r.title,
    message: r.message,
    scheduledFireAt: r.scheduled_fire_at,
    channelId: r.channel || "task-reminder",
  };
}

type ReminderScheduler = (reminders: ScheduledReminder[]) => Promise<void>;
let scheduler: ReminderScheduler | undefined;

/** Installed by the notifications module, which owns the phones' native scheduling. */
export function setNativeReminderScheduler(fn: ReminderScheduler | undefined): void {
  scheduler = fn;
}

export function shouldUseNativeScheduledNotifications(): boolean {
  return native_runtime_available() && mobile_platform() !== undefined;
}

export async function runReminderResync(): Promise<void> {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(NATIVE_REMINDER_SYNC_EVENT));
  await ensureRuntimeUserSettings(readPreferences);
  if (!shouldUseNativeScheduledNotifications() || !scheduler) return;
  const reply = await apiRequest<{ reminders?: NativeReminder[] }>(
    "/notifications/native-reminders?limit=32&horizon_hours=72",
  );
  await scheduler((reply?.reminders ?? []).map(scheduledReminderOf));
}

/**
 * Runs the re-sync after a write that succeeded and answers the write's reply. A failed re-sync is
 * logged, not raised: the write itself went through and must not look failed (a retry would
 * duplicate it).
 */
export async function afterTaskWrite<T>(reply: T): Promise<T> {
  try {
    await runReminderResync();
  } catch (err) {
    console.error("Failed to sync native reminders:", err);
  }
  return reply;
}
