// Pure rules of the weekly review cards: trend bars, the trait radar, units and achievement bars.

export function focusScale(days: readonly { focus_minutes: number }[]): number {
  return Math.max(1, ...days.map((d) => d.focus_minutes ?? 0));
}

export function focusBar(minutes: number, scale: number): { height: number; shade: 0 | 1 | 2 | 3 | 4 } {
  const share = ((minutes ?? 0) / scale) * 100;
  const shade = share > 70 ? 4 : share > 50 ? 3 : share > 30 ? 2 : share > 10 ? 1 : 0;
  return { height: Math.max(5, share), shade };
}

export const RADAR_AXES = [
  "quick_start",
  "continuous_completion",
  "time_on_track",
  "thought_capture",
  "record_count",
] as const;
export type RadarAxis = (typeof RADAR_AXES)[number];
export const RADAR_LABELS: Record<RadarAxis, string> = {
  quick_start: "labels.quickStart",
  continuous_completion: "labels.continuousCompletion",
  time_on_track: "labels.timeOnTrack",
  thought_capture: "labels.thoughtCapture",
  record_count: "labels.recordCount",
};
export const RADAR_LABEL_POINTS: readonly [number, number][] = [
  [100, 10],
  [185, 75],
  [147, 178],
  [53, 178],
  [15, 75],
];
export const RADAR_CENTRE = 100;
export const RADAR_RADIUS = 80;
export const RADAR_RINGS: readonly [number, number][] = [
  [1, 1],
  [0.8, 0.85],
  [0.6, 0.7],
  [0.4, 0.55],
  [0.2, 0.4],
];

/** Point on axis i at a fraction of the radius. */
export function radarPoint(i: number, fraction: number): [number, number] {
  const angle = (2 * Math.PI * i) / 5 - Math.PI / 2;
  return [
    RADAR_CENTRE + Math.cos(angle) * RADAR_RADIUS * fraction,
    RADAR_CENTRE + Math.sin(angle) * RADAR_RADIUS * fraction,
  ];
}

export function radarValuePoints(data: Partial<Record<RadarAxis, number | null>>): [number, number][] {
  return RADAR_AXES.map((axis, i) => radarPoint(i, (data[axis] ?? 0) / 100));
}

/** Strongest and weakest axis; none when any value is missing. */
export function radarExtremes(
  data: Partial<Record<RadarAxis, number | null>>,
): { strength: RadarAxis; weakness: RadarAxis } | null {
  const values = RADAR_AXES.map((a) => data[a]);
  if (values.some((v) => typeof v !== "number" || Number.isNaN(v))) return null;
  let hi = 0;
  let lo = 0;
  values.forEach((v, i) => {
    if ((v as number) > (values[hi] as number)) hi = i;
    if ((v as number) < (values[lo] as number)) lo = i;
  });
  return { strength: RADAR_AXES[hi], weakness: RADAR_AXES[lo] };
}

const UNIT_KEYS: Record<string, string> = {
  minute: "units.minutes",
  minutes: "units.minutes",
  分钟: "units.minutes",
  hour: "units.hours",
  hours: "units.hours",
  小时: "units.hours",
  day: "units.days",
  days: "units.days",
  天: "units.days",
  count: "units.count",
  item: "units.count",
  items: "units.count",
  个: "units.count",
  time: "units.times",
  times: "units.times",
  次: "units.times",
  session: "units.sessions",
  sessions: "units.sessions",
};

/** The catalog key for a unit word, or null when the unit is shown as it comes. */
export function unitKey(unit: string | null | undefined): string | null {
  return UNIT_KEYS[(unit ?? "").trim().toLowerCase()] ?? null;
}

export function achievementBar(progress: number, target: number): number {
  if (!(target > 0)) return 0;
  return Math.min(100, ((progress ?? 0) / target) * 100);
}

export function accentOf(accent: string | null | undefined): "emerald" | "sky" | "amber" | "rose" {
  return accent === "emerald" || accent === "sky" || accent === "rose" ? accent : "amber";
}
