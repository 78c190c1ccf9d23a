import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nativeReminderNotificationId } from "@/components/notifications/nativeId";
import { announcementOf, badgeText } from "@/components/notifications/announce";
import { relativeTimeOf } from "@/components/notifications/relativeTime";
import { parseNotification, prependNotification, rememberId } from "@/components/notifications/notificationList";
import { ensureNotificationChannel, resetNotificationChannelsForTests } from "@/components/notifications/channels";
import {
  NATIVE_REMINDER_IDS_KEY,
  resetNotificationPermissionForTests,
  sendNotification,
  syncNativeScheduledReminders,
} from "@/components/notifications/reminders";
import { filterNotifications } from "@/components/notifications/NotificationListModal";
import { applyRuntimeUserSettingsSnapshot, clearRuntimeUserSettings } from "@/api/runtimePreferences";
import type { AppNotification } from "@/model/types";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";

describe("native reminder notification id", () => {
  it.each([
    ["", 1083068130],
    ["a", 1913001110],
    ["foobar", 1607367860],
    ["rem_tsk_1_1765000000000", 1947781387],
    ["中文", 681138902],
    ["😀", 1704518236],
  ])("%j -> %i", (id, expected) => {
    expect(nativeReminderNotificationId(id)).toBe(expected);
  });

  it("is always a positive 31-bit integer", () => {
    for (let i = 0; i < 2000; i++) {
      const n = nativeReminderNotificationId(`r-${i}`);
      expect(Number.isInteger(n) && n >= 1 && n <= 0x7fffffff).toBe(true);
    }
  });
});

describe("announcing a task reminder", () => {
  it.each([
    // preference, visible, focused, native scheduling (phones) -> toast, system
    [true, true, true, false, true, true],
    [true, true, false, false, false, true],
    [true, false, false, false, false, true],
    [true, true, true, true, true, false],
    [true, false, false, true, false, false],
    [false, true, true, false, false, false],
    [false, false, false, false, false, false],
  ])(
    "pref %s visible %s focused %s native %s -> toast %s system %s",
    (preferenceEnabled, visible, focused, nativeScheduling, toast, system) => {
      expect(announcementOf({ preferenceEnabled, visible, focused, nativeScheduling })).toEqual({ toast, system });
    },
  );

  it.each([
    [0, null],
    [-3, null],
    [1, "1"],
    [99, "99"],
    [100, "99+"],
    [120, "99+"],
  ])("badge of %i is %j", (count, text) => {
    expect(badgeText(count)).toBe(text);
  });
});

describe("relative time", () => {
  const now = Date.parse("2026-03-10T12:00:00Z");
  const t = (key: string, v?: { count: number }) => (v ? `${key}:${v.count}` : key);
  it.each([
    ["2026-03-10T11:59:30Z", "now"],
    ["2026-03-10T12:00:30Z", "now"],
    ["2026-03-10T11:59:00Z", "minutesAgo:1"],
    ["2026-03-10T11:00:01Z", "minutesAgo:59"],
    ["2026-03-10T11:00:00Z", "hoursAgo:1"],
    ["2026-03-09T12:00:01Z", "hoursAgo:23"],
    ["2026-03-09T12:00:00Z", "daysAgo:1"],
    ["2026-03-03T12:00:01Z", "daysAgo:6"],
    ["2026-03-03T12:00:00Z", "Mar 3"],
    ["not a time", ""],
  ])("%s -> %s", (createdAt, expected) => {
    expect(relativeTimeOf(createdAt, now, t, "en-US")).toBe(expected);
  });

  it("writes old dates in the reader's language", () => {
    expect(relativeTimeOf("2026-01-05T12:00:00Z", now, t, "fr-FR")).toMatch(/5 janv/);
  });
});

describe("the bell's list", () => {
  const n = (id: string, extra: Partial<AppNotification> = {}): AppNotification => ({
    id,
    type: "message",
    title: id,
    is_read: false,
    created_at: "2026-01-01T00:00:00Z",
    ...extra,
  });

  it("takes an id once and forgets the oldest beyond fifty", () => {
    const seen: string[] = [];
    expect(rememberId(seen, "a")).toBe(true);
    expect(rememberId(seen, "a")).toBe(false);
    for (let i = 0; i < 50; i++) rememberId(seen, `x${i}`);
    expect(seen).toHaveLength(50);
    expect(rememberId(seen, "a")).toBe(true);
  });

  it("puts the newest first, without duplicates, at most five", () => {
    let list = ["1", "2", "3", "4", "5"].map((id) => n(id));
    list = prependNotification(list, n("3", { title: "new 3" }));
    expect(list.map((x) => x.id)).toEqual(["3", "1", "2", "4", "5"]);
    list = prependNotification(list, n("6"));
    expect(list.map((x) => x.id)).toEqual(["6", "3", "1", "2", "4"]);
  });

  it("refuses data without an id and throws on broken JSON", () => {
    expect(parseNotification('{"title":"x"}')).toBeNull();
    expect(() => parseNotification("{")).toThrow();
  });

  it("filters loaded items by text and type without a request", () => {
    const list = [
      n("a", { title: "Pay rent", type: "task_reminder" }),
      n("b", { title: "Hi", message: "Rent is due", type: "message" }),
      n("c", { title: "Other" }),
    ];
    expect(filterNotifications(list, "RENT", "all").map((x) => x.id)).toEqual(["a", "b"]);
    expect(filterNotifications(list, "rent", "message").map((x) => x.id)).toEqual(["b"]);
    expect(filterNotifications(list, "", "all")).toHaveLength(3);
  });
});

describe("system notifications through the notification module", () => {
  beforeEach(() => {
    resetNotificationChannelsForTests();
    resetNotificationPermissionForTests();
    clearRuntimeUserSettings();
    window.localStorage.clear();
  });
  afterEach(() => {
    removeNativeRuntime();
    clearRuntimeUserSettings();
  });

  function runtime(platform = "linux", granted: unknown = true) {
    return installNativeRuntime({
      platform,
      invoke: async (cmd) => {
        if (cmd === "plugin:notification|is_permission_granted") return granted;
        if (cmd === "plugin:notification|request_permission") return "denied";
        if (cmd === "plugin:notification|listChannels") throw new Error("not allowed");
        return null;
      },
    });
  }

  it("creates the channel once before the first notification on it", async () => {
    const { invoke } = runtime();
    expect(await sendNotification({ title: "T", body: "B", channelId: "task-reminder" })).toBe(true);
    expect(await sendNotification({ title: "T2", channelId: "task-reminder" })).toBe(true);
    const calls = invoke.mock.calls.map((c) => c[0]);
    expect(calls.filter((c) => c === "plugin:notification|create_channel")).toHaveLength(1);
    expect(invoke).toHaveBeenCalledWith("plugin:notification|create_channel", {
      id: "task-reminder",
      name: "任务提醒",
      description: "任务即将开始和到点提醒",
      importance: 4,
      visibility: 0,
    });
    expect(invoke).toHaveBeenCalledWith("plugin:notification|notify", {
      options: { title: "T", body: "B", icon: undefined, channelId: "task-reminder" },
    });
    expect(calls.indexOf("plugin:notification|create_channel")).toBeLessThan(
      calls.indexOf("plugin:notification|notify"),
    );
  });

  it("shares one ensure between concurrent sends and retries a failed one", async () => {
    let fail = true;
    const { invoke } = installNativeRuntime({
      invoke: async (cmd) => {
        if (cmd === "plugin:notification|create_channel" && fail) throw new Error("bus down");
        return null;
      },
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await Promise.all([ensureNotificationChannel("custom"), ensureNotificationChannel("custom")]);
    expect(invoke.mock.calls.filter((c) => c[0] === "plugin:notification|create_channel")).toHaveLength(1);
    expect(warn).toHaveBeenCalledWith("Failed to ensure notification channel:", "custom", expect.any(Error));
    fail = false;
    await ensureNotificationChannel("custom");
    expect(invoke).toHaveBeenLastCalledWith(
      "plugin:notification|create_channel",
      expect.objectContaining({ id: "custom", name: "custom", description: "Norvanta notifications" }),
    );
  });

  it("sends nothing when the preference is off or the permission is refused", async () => {
    const { invoke } = runtime("linux", false);
    expect(await sendNotification({ title: "T" })).toBe(false);
    applyRuntimeUserSettingsSnapshot({ notification_enabled: false });
    expect(await sendNotification({ title: "T" })).toBe(false);
    expect(invoke.mock.calls.some((c) => c[0] === "plugin:notification|notify")).toBe(false);
  });

  it("on phones schedules reminders and cancels the ones no longer wanted", async () => {
    const { invoke } = runtime("android");
    window.localStorage.setItem(
      NATIVE_REMINDER_IDS_KEY,
      JSON.stringify([111, nativeReminderNotificationId("keep"), "junk"]),
    );
    await syncNativeScheduledReminders([
      {
        id: "keep",
        taskId: "t1",
        title: "Keep",
        message: "",
        scheduledFireAt: "2026-01-01T10:00:00Z",
        channelId: "task-reminder",
      },
    ]);
    expect(invoke).toHaveBeenCalledWith("plugin:notification|cancel", { notifications: [111] });
    const notify = invoke.mock.calls.find((c) => c[0] === "plugin:notification|notify");
    expect(notify?.[1]).toEqual({
      options: {
        id: nativeReminderNotificationId("keep"),
        title: "Keep",
        channelId: "task-reminder",
        schedule: { at: { date: "2026-01-01T10:00:00Z", repeating: false, allowWhileIdle: true } },
        autoCancel: true,
        extra: { origin: "task_reminder", task_id: "t1", reminder_id: "keep" },
      },
    });
    expect(JSON.parse(window.localStorage.getItem(NATIVE_REMINDER_IDS_KEY)!)).toEqual([
      nativeReminderNotificationId("keep"),
    ]);

    applyRuntimeUserSettingsSnapshot({ notification_enabled: false });
    invoke.mockClear();
    await syncNativeScheduledReminders([]);
    expect(invoke).toHaveBeenCalledWith("plugin:notification|cancel", {
      notifications: [nativeReminderNotificationId("keep")],
    });
    expect(window.localStorage.getItem(NATIVE_REMINDER_IDS_KEY)).toBe("[]");
  });

  it("does not schedule natively on the desktop", async () => {
    const { invoke } = runtime("linux");
    await syncNativeScheduledReminders([
      {
        id: "r",
        taskId: "t",
        title: "x",
        message: "",
        scheduledFireAt: "2026-01-01T10:00:00Z",
        channelId: "task-reminder",
      },
    ]);
    expect(invoke).not.toHaveBeenCalled();
  });
});
