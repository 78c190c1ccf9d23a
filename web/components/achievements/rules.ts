// Display rules of the achievement overlay and the stream's achievement payload.
import type { Achievement } from "@/model/types";

const UNIT_KEYS: Record<string, string> = {
  minute: "minutes",
  minutes: "minutes",
  分钟: "minutes",
  hour: "hours",
  hours: "hours",
  小时: "hours",
  day: "days",
  days: "days",
  天: "days",
  count: "count",
  item: "count",
  items: "count",
  个: "count",
  time: "times",
  times: "times",
  次: "times",
  session: "sessions",
  sessions: "sessions",
};

/** The catalog key under `units` for a unit, or none (the unit is then shown as it is). */
export function unitKeyOf(unit: string | null | undefined): string | undefined {
  return UNIT_KEYS[(unit ?? "").trim().toLowerCase()];
}

export const ACCENTS = ["emerald", "sky", "amber", "rose"] as const;
export type Accent = (typeof ACCENTS)[number];

export function accentOf(value: unknown): Accent {
  return (ACCENTS as readonly unknown[]).includes(value) ? (value as Accent) : "amber";
}

export interface OverlayTexts {
  corner: "corner.replay" | "corner.new";
  eyebrow: "eyebrow.replay" | "eyebrow.new";
  button: "button.next" | "button.close" | "button.claim";
  helper: { key: "helper.more" | "helper.replay" | "helper.new"; count?: number };
}

export function overlayTexts(mode: "new" | "replay", remaining: number): OverlayTexts {
  const more = remaining > 1;
  const replay = mode === "replay";
  return {
    corner: replay ? "corner.replay" : "corner.new",
    eyebrow: replay ? "eyebrow.replay" : "eyebrow.new",
    button: more ? "button.next" : replay ? "button.close" : "button.claim",
    helper: more ? { key: "helper.more", count: remaining - 1 } : { key: replay ? "helper.replay" : "helper.new" },
  };
}

/** The achievement of an "achievement_unlocked" notification, completed with defaults; none when unusable. */
export function achievementFromNotification(notification: unknown): Achievement | null {
  if (!notification || typeof notification !== "object") return null;
  const n = notification as { type?: unknown; payload?: { achievement?: unknown } };
  if (n.type !== "achievement_unlocked") return null;
  const a = n.payload?.achievement;
  if (!a || typeof a !== "object" || Array.isArray(a)) return null;
  const raw = a as Record<string, unknown>;
  for (const key of ["id", "title", "icon", "type"]) if (typeof raw[key] !== "string") return null;
  return {
    ...(raw as unknown as Achievement),
    description: (raw.description as string | undefined) ?? "",
    unit: (raw.unit as string | undefined) ?? "",
    is_unlocked: (raw.is_unlocked as boolean | undefined) ?? true,
    progress: (raw.progress as number | undefined) ?? 0,
    target: (raw.target as number | undefined) ?? 0,
    accent_color: (raw.accent_color as string | undefined) ?? "amber",
    celebration_message: (raw.celebration_message as string | undefined) ?? (null as unknown as string),
    unlocked_at: (raw.unlocked_at as string | undefined) ?? null,
  };
}
