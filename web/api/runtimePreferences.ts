// Page-wide cache of the signed-in person's runtime preferences, read without a request.
import { isPlainObject } from "./ApiError";

export interface RuntimePreferencesSnapshot {
  user_id: string | undefined;
  ui_locale: string;
  content_locale: string;
  notification_enabled: boolean;
  sound_quick_timer_operation_enabled: boolean;
  sound_quick_timer_alarm_enabled: boolean;
  sound_milestone_enabled: boolean;
  local_capability_profile: "white_collar" | "student" | "custom";
  local_enabled_capability_packs: string[];
}

let snapshot: RuntimePreferencesSnapshot | undefined;
let inFlight: Promise<RuntimePreferencesSnapshot | undefined> | undefined;
// Bumped when the cache is cleared, so a load started before sign-out cannot refill it.
let generation = 0;

function flag(value: unknown): boolean {
  return typeof value === "boolean" ? value : true;
}

function text(value: unknown): string | undefined {
  return typeof value === "string" && value ? value : undefined;
}

export function applyRuntimeUserSettingsSnapshot(preferences: unknown): RuntimePreferencesSnapshot | undefined {
  if (!isPlainObject(preferences) || typeof preferences.notification_enabled !== "boolean") return snapshot;
  const ui = text(preferences.ui_locale) ?? "en-US";
  const profile = preferences.local_capability_profile;
  const packs = Array.isArray(preferences.local_enabled_capability_packs)
    ? preferences.local_enabled_capability_packs.filter((p): p is string => typeof p === "string" && p.trim() !== "")
    : [];
  snapshot = {
    user_id: text(preferences.user_id),
    ui_locale: ui,
    content_locale: text(preferences.content_locale) ?? ui,
    notification_enabled: preferences.notification_enabled,
    sound_quick_timer_operation_enabled: flag(preferences.sound_quick_timer_operation_enabled),
    sound_quick_timer_alarm_enabled: flag(preferences.sound_quick_timer_alarm_enabled),
    sound_milestone_enabled: flag(preferences.sound_milestone_enabled),
    local_capability_profile: profile === "student" || profile === "custom" ? profile : "white_collar",
    local_enabled_capability_packs: packs,
  };
  return snapshot;
}

export async function ensureRuntimeUserSettings(
  loader: () => Promise<unknown>,
): Promise<RuntimePreferencesSnapshot | undefined> {
  if (snapshot) return snapshot;
  if (inFlight) return inFlight;
  const started = generation;
  const load: Promise<RuntimePreferencesSnapshot | undefined> = (async () => {
    try {
      const prefs = await loader();
      if (started !== generation) return snapshot;
      return applyRuntimeUserSettingsSnapshot(prefs);
    } catch {
      return snapshot;
    }
  })();
  inFlight = load;
  void load.then(() => {
    if (inFlight === load) inFlight = undefined;
  });
  return load;
}

/** Forgets the snapshot (sign-out), so the next person does not inherit these switches. */
export function clearRuntimeUserSettings(): void {
  snapshot = undefined;
  inFlight = undefined;
  generation++;
}

/** Changes at each sign-out: a read started before it belongs to the person who left. */
export function runtimeUserSettingsGeneration(): number {
  return generation;
}

export function getRuntimeUserSettingsSnapshot(): RuntimePreferencesSnapshot | undefined {
  return snapshot;
}

export const isNotificationPreferenceEnabled = (): boolean => snapshot?.notification_enabled ?? true;
export const isQuickTimerOperationSoundEnabled = (): boolean => snapshot?.sound_quick_timer_operation_enabled ?? true;
export const isQuickTimerAlarmSoundEnabled = (): boolean => snapshot?.sound_quick_timer_alarm_enabled ?? true;
export const isMilestoneSoundEnabled = (): boolean => snapshot?.sound_milestone_enabled ?? true;
