// Notification channels: the built-in table and the one-time creation of each channel per page life.
import { invoke } from "@/native/bridge";

export interface NotificationChannel {
  id: string;
  name: string;
  description: string;
  importance: number;
  visibility: number;
}

const IMPORTANCE_HIGH = 4;
const VISIBILITY_PRIVATE = 0;

const BUILT_IN: Record<string, { name: string; description: string }> = {
  "task-reminder": { name: "任务提醒", description: "任务即将开始和到点提醒" },
  "task-overdue": { name: "任务超时", description: "任务超时和需要复盘的提醒" },
  "daily-checkin": { name: "每日提醒", description: "每日打卡和日程检查提醒" },
};

export function channelFor(id: string): NotificationChannel {
  const known = BUILT_IN[id];
  return {
    id,
    name: known?.name ?? id,
    description: known?.description ?? "Norvanta notifications",
    importance: IMPORTANCE_HIGH,
    visibility: VISIBILITY_PRIVATE,
  };
}

const ensured = new Set<string>();
const inFlight = new Map<string, Promise<void>>();

async function listChannels(): Promise<NotificationChannel[]> {
  try {
    const list = await invoke<unknown>("plugin:notification|listChannels");
    return Array.isArray(list) ? (list as NotificationChannel[]) : [];
  } catch {
    return [];
  }
}

/** Makes sure the channel exists before the first notification on it; a failure is retried next time. */
export async function ensureNotificationChannel(id: string): Promise<void> {
  if (!id || ensured.has(id)) return;
  const running = inFlight.get(id);
  if (running) return running;
  const job = (async () => {
    try {
      const listed = await listChannels();
      if (!listed.some((c) => c && c.id === id))
        await invoke("plugin:notification|create_channel", { ...channelFor(id) });
      ensured.add(id);
    } catch (err) {
      console.warn("Failed to ensure notification channel:", id, err);
    } finally {
      inFlight.delete(id);
    }
  })();
  inFlight.set(id, job);
  return job;
}

/** Test hook: a fresh page life. */
export function resetNotificationChannelsForTests(): void {
  ensured.clear();
  inFlight.clear();
}
