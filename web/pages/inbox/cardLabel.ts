// The time label of an inbox card, by whole days since the item was captured.
import { formatLocalizedDateTime } from "@/locale/format";
const DAY_MS = 24 * 60 * 60 * 1000;

export type CardLabel =
  | { kind: "time"; text: string }
  | { kind: "yesterday" }
  | { kind: "weekday"; text: string }
  | { kind: "date"; text: string }
  | { kind: "none" };

export function inboxCardLabel(
  createdAt: string | null | undefined,
  locale: string,
  now: Date = new Date(),
): CardLabel {
  const at = createdAt ? new Date(createdAt) : null;
  if (!at || !Number.isFinite(at.getTime())) return { kind: "none" };
  const days = Math.floor((now.getTime() - at.getTime()) / DAY_MS);
  if (days <= 0)
    return { kind: "time", text: formatLocalizedDateTime(at, locale, { hour: "2-digit", minute: "2-digit" })! };
  if (days === 1) return { kind: "yesterday" };
  if (days < 7) return { kind: "weekday", text: formatLocalizedDateTime(at, locale, { weekday: "short" })! };
  return { kind: "date", text: formatLocalizedDateTime(at, locale, { month: "short", day: "numeric" })! };
}
