// The schedule picker's time text and the instant it gives with a chosen day.

/** "HH:mm" of a stored time in local time, or of `now` when there is none or it cannot be read. */
export function timeTextOf(scheduledAt: string | null | undefined, now: Date = new Date()): string {
  const parsed = scheduledAt ? new Date(scheduledAt) : now;
  const at = Number.isFinite(parsed.getTime()) ? parsed : now;
  return `${String(at.getHours()).padStart(2, "0")}:${String(at.getMinutes()).padStart(2, "0")}`;
}

/** The local day combined with "HH:mm" (a part that is not a number counts as 0), as UTC ISO text. */
export function combineDayAndTime(day: Date, timeText: string): string {
  const [h, m] = timeText.split(":");
  const hour = Number.parseInt(h ?? "", 10);
  const minute = Number.parseInt(m ?? "", 10);
  const at = new Date(
    day.getFullYear(),
    day.getMonth(),
    day.getDate(),
    Number.isFinite(hour) ? hour : 0,
    Number.isFinite(minute) ? minute : 0,
  );
  return at.toISOString();
}
