// Pure rules of the journey review: the combined trend series, the windows, suggestions and alerts.

export interface TrendPoint {
  week_start: string;
  action_completed_count: number;
  checkin_completed_count: number;
  checkin_total_count: number;
}

export interface ReviewJourney {
  id: string;
  title: string;
  status?: string;
  risk_level?: string;
  risk_reason?: string | null;
  latest_record_age_days?: number | null;
  checkin_completion_rate?: number;
  pending_checkin_count?: number;
  progress_percent?: number;
  current_stage_title?: string | null;
  trend_points?: TrendPoint[] | null;
}

export type Period = "week" | "month";

export const rateOf = (points: readonly TrendPoint[]): number => {
  const total = points.reduce((s, p) => s + (p.checkin_total_count ?? 0), 0);
  if (total <= 0) return 0;
  return points.reduce((s, p) => s + (p.checkin_completed_count ?? 0), 0) / total;
};

export const actionsOf = (points: readonly TrendPoint[]): number =>
  points.reduce((s, p) => s + (p.action_completed_count ?? 0), 0);

export function activeWeeks(points: readonly TrendPoint[]): number {
  let n = 0;
  for (let i = points.length - 1; i >= 0; i--) {
    if ((points[i].action_completed_count ?? 0) + (points[i].checkin_completed_count ?? 0) > 0) n++;
    else break;
  }
  return n;
}

export function windowOf(points: readonly TrendPoint[], period: Period): TrendPoint[] {
  return period === "week" ? points.slice(-1) : points.slice(-4);
}

export function previousOf(points: readonly TrendPoint[], period: Period): TrendPoint[] {
  if (period === "week") return points.length >= 2 ? [points[points.length - 2]] : [];
  return points.slice(Math.max(0, points.length - 8), Math.max(0, points.length - 4));
}

export function scopeOf(journeys: readonly ReviewJourney[], selected: string): ReviewJourney[] {
  const one = journeys.find((j) => j.id === selected);
  return one ? [one] : [...journeys];
}

/**
 * The combined series of a scope. Points are matched by their week, so a journey with fewer weeks adds
 * its figures to the weeks it has; the series runs from the oldest week to the newest.
 */
export function combinedSeries(scope: readonly ReviewJourney[]): TrendPoint[] {
  const byWeek = new Map<string, TrendPoint>();
  for (const j of scope) {
    for (const p of j.trend_points ?? []) {
      const key = p.week_start ?? "";
      const into = byWeek.get(key) ?? {
        week_start: key,
        action_completed_count: 0,
        checkin_completed_count: 0,
        checkin_total_count: 0,
      };
      into.action_completed_count += p.action_completed_count ?? 0;
      into.checkin_completed_count += p.checkin_completed_count ?? 0;
      into.checkin_total_count += p.checkin_total_count ?? 0;
      byWeek.set(key, into);
    }
  }
  return [...byWeek.values()].sort((a, b) => weekTime(a.week_start) - weekTime(b.week_start));
}

function weekTime(text: string): number {
  const t = Date.parse(text);
  return Number.isNaN(t) ? Number.NEGATIVE_INFINITY : t;
}

export interface CheckinTile {
  rate: number;
  /** Change against the previous window; absent when there is no previous window. */
  change?: number;
}

export function checkinTile(series: readonly TrendPoint[], period: Period, replyRate: number): CheckinTile {
  if (!series.length) return { rate: replyRate ?? 0 };
  const rate = rateOf(windowOf(series, period));
  const prev = previousOf(series, period);
  return prev.length ? { rate, change: rate - rateOf(prev) } : { rate };
}

export type SuggestionKind = "reduceScope" | "advanceStage" | "protectCadence";
export interface Suggestion {
  id: string;
  kind: SuggestionKind;
  tone: "warning" | "positive";
  journey: ReviewJourney;
  values: Record<string, string | number>;
}

const age = (j: ReviewJourney) => j.latest_record_age_days ?? 0;
const points = (j: ReviewJourney) => j.trend_points ?? [];

/** Picks the first item that no later one beats (ties keep the earlier one). */
function best<T>(items: readonly T[], better: (a: T, b: T) => number): T | undefined {
  let out: T | undefined;
  for (const it of items) if (out === undefined || better(it, out) > 0) out = it;
  return out;
}

export function buildSuggestions(scope: readonly ReviewJourney[], noStage: string): Suggestion[] {
  const out: Suggestion[] = [];
  const stageOf = (j: ReviewJourney) => (j.current_stage_title ? j.current_stage_title : noStage);
  const reduce = best(
    scope.filter((j) => j.risk_level !== "low" || age(j) >= 7 || (j.checkin_completion_rate ?? 0) < 0.6),
    (a, b) => age(a) - age(b) || (a.pending_checkin_count ?? 0) - (b.pending_checkin_count ?? 0),
  );
  if (reduce)
    out.push({
      id: `${reduce.id}-reduce-scope`,
      kind: "reduceScope",
      tone: "warning",
      journey: reduce,
      values: {
        journey: reduce.title,
        pendingCheckins: reduce.pending_checkin_count ?? 0,
        days: age(reduce),
        stage: stageOf(reduce),
      },
    });
  const score = (j: ReviewJourney) => rateOf(windowOf(points(j), "month")) + (j.progress_percent ?? 0) / 100;
  const advance = best(
    scope.filter((j) => {
      const w = windowOf(points(j), "month");
      return (
        j.status === "active" &&
        w.length > 0 &&
        rateOf(w) >= 0.85 &&
        actionsOf(w) > 0 &&
        (j.progress_percent ?? 0) >= 60 &&
        activeWeeks(points(j)) >= 2
      );
    }),
    (a, b) => score(a) - score(b),
  );
  if (advance) {
    const w = windowOf(points(advance), "month");
    out.push({
      id: `${advance.id}-advance-stage`,
      kind: "advanceStage",
      tone: "positive",
      journey: advance,
      values: {
        journey: advance.title,
        stage: stageOf(advance),
        weeks: Math.max(activeWeeks(points(advance)), 2),
        rate: Math.round(rateOf(w) * 100),
        actions: actionsOf(w),
      },
    });
  }
  if (!reduce && !advance && scope.length) {
    const j = scope[0];
    out.push({
      id: `${j.id}-protect-cadence`,
      kind: "protectCadence",
      tone: "positive",
      journey: j,
      values: { journey: j.title, stage: stageOf(j), weeks: Math.max(activeWeeks(points(j)), 1) },
    });
  }
  return out;
}

export type AlertKind = "disconnected" | "checkinDrop" | "progressStale";
export interface RiskAlert {
  id: string;
  kind: AlertKind;
  journey: ReviewJourney;
  values: Record<string, string | number>;
}

export function buildAlerts(scope: readonly ReviewJourney[], noStage: string): RiskAlert[] {
  const out: RiskAlert[] = [];
  const gone = best(
    scope.filter((j) => age(j) >= 7),
    (a, b) => age(a) - age(b),
  );
  if (gone)
    out.push({
      id: `${gone.id}-disconnected`,
      kind: "disconnected",
      journey: gone,
      values: { journey: gone.title, days: age(gone) },
    });

  const drops = scope.flatMap((j) => {
    const p = points(j);
    if (p.length < 2) return [];
    const prev = rateOf([p[p.length - 2]]);
    const cur = rateOf([p[p.length - 1]]);
    return prev > 0 && cur < prev ? [{ j, prev, cur }] : [];
  });
  const drop = best(drops, (a, b) => a.prev - a.cur - (b.prev - b.cur));
  if (drop)
    out.push({
      id: `${drop.j.id}-drop`,
      kind: "checkinDrop",
      journey: drop.j,
      values: {
        journey: drop.j.title,
        previousRate: Math.round(drop.prev * 100),
        currentRate: Math.round(drop.cur * 100),
      },
    });

  const stale = best(
    scope.filter(
      (j) =>
        j.risk_reason === "progress_stale" || j.risk_reason === "checkin_missing" || (j.pending_checkin_count ?? 0) > 0,
    ),
    (a, b) => (a.pending_checkin_count ?? 0) - (b.pending_checkin_count ?? 0) || age(a) - age(b),
  );
  if (stale)
    out.push({
      id: `${stale.id}-stale`,
      kind: "progressStale",
      journey: stale,
      values: {
        journey: stale.title,
        stage: stale.current_stage_title ? stale.current_stage_title : noStage,
        pendingCheckins: stale.pending_checkin_count ?? 0,
      },
    });
  return out.slice(0, 3);
}

/** Bar height in percent of the chart for a count on a scale. */
export function trendBarHeight(count: number, scale: number): number {
  if (!count) return 0;
  return Math.max(10, Math.round((count / scale) * 100));
}

export function trendScale(series: readonly TrendPoint[]): number {
  return Math.max(1, ...series.flatMap((p) => [p.action_completed_count ?? 0, p.checkin_completed_count ?? 0]));
}
