// The greeting and status line the Today page hands to its top bar.
type T = (key: string) => string;

const SLOTS = new Set(["morning", "afternoon", "evening", "night"]);
const LEVELS = new Set(["high", "medium", "low"]);

export function greetingOf(t: T, timeSlot: string | null | undefined, displayName: string | null | undefined): string {
  const prefix = timeSlot && SLOTS.has(timeSlot) ? t(`greetingPrefix.${timeSlot}`) : t("fallbackGreetingPrefix");
  const name = displayName?.trim() || t("fallbackDisplayName");
  return prefix + ", " + name;
}

export function statusLineOf(t: T, energyLevel: string | null | undefined): string {
  return energyLevel && LEVELS.has(energyLevel) ? t(`energyStatus.${energyLevel}`) : t("statusLoading");
}
