// How long ago a notification arrived, in the reader's language.
import { formatLocalizedDateTime } from "@/locale/format";
export type RelativeTimeText = (
  key: "now" | "minutesAgo" | "hoursAgo" | "daysAgo",
  values?: { count: number },
) => string;

export function relativeTimeOf(createdAt: string, now: number, t: RelativeTimeText, locale: string): string {
  const at = Date.parse(createdAt);
  if (!Number.isFinite(at)) return "";
  const minutes = Math.floor((now - at) / 60000);
  if (minutes < 1) return t("now");
  if (minutes < 60) return t("minutesAgo", { count: minutes });
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return t("hoursAgo", { count: hours });
  const days = Math.floor(hours / 24);
  if (days < 7) return t("daysAgo", { count: days });
  return formatLocalizedDateTime(at, locale, { month: "short", day: "numeric" })!;
}
