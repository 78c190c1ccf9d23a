import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  applyRuntimeUserSettingsSnapshot,
  clearRuntimeUserSettings,
  ensureRuntimeUserSettings,
  getRuntimeUserSettingsSnapshot,
  isMilestoneSoundEnabled,
  isNotificationPreferenceEnabled,
  isQuickTimerAlarmSoundEnabled,
} from "@/api/runtimePreferences";

beforeEach(() => clearRuntimeUserSettings());

describe("runtime preferences cache", () => {
  it("answers true without a snapshot", () => {
    expect([isNotificationPreferenceEnabled(), isQuickTimerAlarmSoundEnabled(), isMilestoneSoundEnabled()]).toEqual([
      true,
      true,
      true,
    ]);
  });

  it("stores only replies with a boolean notification switch, with defaults filled", () => {
    expect(applyRuntimeUserSettingsSnapshot({ ui_locale: "fr-FR" })).toBeUndefined();
    const snap = applyRuntimeUserSettingsSnapshot({
      user_id: "u1",
      notification_enabled: false,
      sound_milestone_enabled: null,
      sound_quick_timer_alarm_enabled: false,
      local_capability_profile: "manager",
      local_enabled_capability_packs: ["office", " ", 3, "dev"],
    });
    expect(snap).toMatchObject({
      ui_locale: "en-US",
      content_locale: "en-US",
      notification_enabled: false,
      sound_milestone_enabled: true,
      sound_quick_timer_alarm_enabled: false,
      local_capability_profile: "white_collar",
      local_enabled_capability_packs: ["office", "dev"],
    });
    expect(applyRuntimeUserSettingsSnapshot({ notification_enabled: "yes" })).toBe(snap);
  });

  it("shares one load between early callers and retries after a failure", async () => {
    const failing = vi.fn(async () => {
      throw new Error("offline");
    });
    await expect(ensureRuntimeUserSettings(failing)).resolves.toBeUndefined();
    const loader = vi.fn(async () => ({ notification_enabled: true }));
    const [a, b] = await Promise.all([ensureRuntimeUserSettings(loader), ensureRuntimeUserSettings(loader)]);
    expect(loader).toHaveBeenCalledTimes(1);
    expect(a).toBe(b);
    expect(a?.notification_enabled).toBe(true);
  });

  it("forgets the snapshot on sign-out, also when a load was still running", async () => {
    applyRuntimeUserSettingsSnapshot({ notification_enabled: false });
    clearRuntimeUserSettings();
    expect(getRuntimeUserSettingsSnapshot()).toBeUndefined();
    let resolve!: (v: unknown) => void;
    const pending = ensureRuntimeUserSettings(() => new Promise((r) => (resolve = r)));
    clearRuntimeUserSettings();
    resolve({ notification_enabled: false });
    await pending;
    expect(isNotificationPreferenceEnabled()).toBe(true);
  });
});
