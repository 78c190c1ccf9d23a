// The two jobs of a sync run: the calendar mirror (desktop and phones) and the phones' natively
// scheduled reminders.
import { notificationApi, settingsApi, taskApi } from "@/api";
import { scheduledReminderOf } from "@/api/reminderSync";
import { ensureRuntimeUserSettings } from "@/api/runtimePreferences";
import { desktopNativeLayersPlatform, invoke, mobile_platform, native_runtime_available } from "@/native/bridge";
import type { Task } from "@/model/types";
import {
  shouldUseNativeScheduledNotifications,
  syncNativeScheduledReminders,
} from "@/components/notifications/reminders";
import { buildSnapshot, type CalendarMirrorEvent } from "./calendarEvent";

const PAGE = 100;
const MIRRORED_STATUSES = ["active", "in_progress"];

export function calendarUsable(): boolean {
  return native_runtime_available() && (mobile_platform() !== undefined || desktopNativeLayersPlatform() !== undefined);
}

async function listAll(status: string): Promise<Task[]> {
  const all: Task[] = [];
  let offset = 0;
  for (;;) {
    const reply = await taskApi.list({ status, limit: PAGE, offset: offset || undefined });
    const page = reply?.tasks ?? [];
    all.push(...page);
    if (page.length === 0 || all.length >= (reply?.total ?? 0) || page.length < PAGE) return all;
    offset += page.length;
  }
}

export async function collectSnapshot(): Promise<CalendarMirrorEvent[]> {
  const lists = await Promise.all(MIRRORED_STATUSES.map(listAll));
  return buildSnapshot(lists);
}

async function permissionStatus(): Promise<string> {
  const reply = await invoke<{ status?: string }>("plugin:calendar-mirror|get_permission_status");
  return reply?.status ?? "default";
}

export async function syncCalendarMirror(): Promise<void> {
  if (!calendarUsable()) return;
  const events = await collectSnapshot();
  if (events.length === 0 && (await permissionStatus()) !== "granted") return;
  let status = await permissionStatus();
  if (status === "default") {
    const asked = await invoke<{ status?: string }>("plugin:calendar-mirror|request_permission");
    status = asked?.status ?? "default";
  }
  if (status !== "granted") return;
  await invoke("plugin:calendar-mirror|sync_snapshot", { payload: { events } });
}

export async function syncReminders(isStopped: () => boolean): Promise<void> {
  if (!shouldUseNativeScheduledNotifications()) return;
  await ensureRuntimeUserSettings(() => settingsApi.getPreferences());
  const reply = await notificationApi.listNativeReminders({ limit: 32, horizonHours: 72 });
  if (isStopped()) return;
  await syncNativeScheduledReminders((reply?.reminders ?? []).map(scheduledReminderOf));
}
