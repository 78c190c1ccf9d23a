// When something in a companion session happened, as the review pages show it.
import { formatLocalizedDateTime } from "@/locale/format";

/**
 * Month, day, hour and minute in the reader's locale; null when there is no moment yet (a session
 * still in progress); text that does not read as a date is shown as it is.
 */
export function sessionMoment(value: string | null | undefined, locale: string): string | null {
  if (!value) return null;
  return (
    formatLocalizedDateTime(value, locale, { month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit" }) ??
    value
  );
}
