import { describe, expect, it } from "vitest";
import {
  achievementBar,
  focusBar,
  focusScale,
  radarExtremes,
  radarPoint,
  radarValuePoints,
  unitKey,
} from "@/pages/review/reviewRules";
import {
  activeWeeks,
  buildAlerts,
  buildSuggestions,
  checkinTile,
  combinedSeries,
  previousOf,
  rateOf,
  trendBarHeight,
  windowOf,
  type ReviewJourney,
  type TrendPoint,
} from "@/pages/review/journeyReviewRules";

const round = (p: [number, number]) => p.map((v) => Math.round(v * 1000) / 1000);

describe("radar geometry", () => {
  it.each<[number, number, [number, number]]>([
    [0, 1, [100, 20]],
    [1, 1, [176.085, 75.279]],
    [2, 1, [147.023, 164.721]],
    [3, 1, [52.977, 164.721]],
    [4, 1, [23.915, 75.279]],
    [0, 0.5, [100, 60]],
    [2, 0, [100, 100]],
  ])("axis %i at %f lies at %j", (i, f, expected) => {
    expect(round(radarPoint(i, f))).toEqual(expected);
  });

  it("value polygon uses value / 100 of the radius", () => {
    expect(
      round(
        radarValuePoints({
          quick_start: 50,
          continuous_completion: 0,
          time_on_track: 0,
          thought_capture: 0,
          record_count: 0,
        })[0],
      ),
    ).toEqual([100, 60]);
  });

  it.each([
    [
      { quick_start: 50, continuous_completion: 50, time_on_track: 50, thought_capture: 50, record_count: 50 },
      { strength: "quick_start", weakness: "quick_start" },
    ],
    [
      { quick_start: 10, continuous_completion: 90, time_on_track: 5, thought_capture: 90, record_count: 5 },
      { strength: "continuous_completion", weakness: "time_on_track" },
    ],
    [{ quick_start: 10, continuous_completion: 90, time_on_track: 5, thought_capture: 90 }, null],
  ])("extremes of %j", (data, expected) => expect(radarExtremes(data)).toEqual(expected));
});

describe("weekly review cards", () => {
  it("bars of all-zero days are 5 % high on scale 1", () => {
    const days = [0, 0, 0].map((m) => ({ focus_minutes: m }));
    expect(focusScale(days)).toBe(1);
    expect(focusBar(0, 1)).toEqual({ height: 5, shade: 0 });
  });
  it.each([
    [71, 4],
    [70, 3],
    [51, 3],
    [31, 2],
    [11, 1],
    [10, 0],
  ])("share %i gets shade %i", (m, shade) => expect(focusBar(m, 100).shade).toBe(shade));

  it.each([
    ["Minutes ", "units.minutes"],
    ["次", "units.times"],
    ["sessions", "units.sessions"],
    ["laps", null],
  ])("unit %j -> %j", (unit, key) => expect(unitKey(unit)).toBe(key));

  it.each([
    [5, 0, 0],
    [5, -1, 0],
    [5, 10, 50],
    [20, 10, 100],
  ])("achievement %i of %i fills %i %", (p, t, pct) => expect(achievementBar(p, t)).toBe(pct));
});

const pt = (week: string, a: number, cd: number, ct: number): TrendPoint => ({
  week_start: week,
  action_completed_count: a,
  checkin_completed_count: cd,
  checkin_total_count: ct,
});
const weeks = ["2026-11-02", "2026-11-09", "2026-11-16", "2026-11-23", "2026-11-30", "2026-12-07"];
const rj = (id: string, extra: Partial<ReviewJourney>): ReviewJourney => ({
  id,
  title: id,
  status: "active",
  risk_level: "low",
  latest_record_age_days: 1,
  checkin_completion_rate: 0.9,
  pending_checkin_count: 0,
  progress_percent: 65,
  current_stage_title: "Base",
  trend_points: [],
  ...extra,
});
const steady = (progress: number) =>
  rj("steady", {
    progress_percent: progress,
    trend_points: [pt(weeks[2], 1, 2, 2), pt(weeks[3], 1, 2, 2), pt(weeks[4], 1, 3, 3), pt(weeks[5], 1, 4, 4)],
  });

describe("review windows", () => {
  const six = weeks.map((w, i) => pt(w, i, 1, 2));
  it.each<[string, TrendPoint[], "week" | "month", number, number]>([
    ["week window", six, "week", 1, 1],
    ["month window of 6", six, "month", 4, 2],
    ["month window of 4", six.slice(2), "month", 4, 0],
    ["week with one point", six.slice(-1), "week", 1, 0],
  ])("%s", (_n, points, period, windowLen, previousLen) => {
    expect(windowOf(points, period)).toHaveLength(windowLen);
    expect(previousOf(points, period)).toHaveLength(previousLen);
  });

  it("rate is 0 without check-ins; active weeks count from the end", () => {
    expect(rateOf([pt("w", 1, 0, 0)])).toBe(0);
    expect(activeWeeks([pt("a", 1, 0, 0), pt("b", 1, 0, 0), pt("c", 0, 0, 1)])).toBe(0);
    expect(activeWeeks([pt("a", 0, 0, 0), pt("b", 1, 0, 0), pt("c", 0, 1, 1)])).toBe(2);
  });

  it("the check-in tile has no change figure without a previous window", () => {
    expect(checkinTile(combinedSeries([steady(65)]), "month", 0.5)).toEqual({ rate: 1 });
    expect(checkinTile([], "week", 0.42)).toEqual({ rate: 0.42 });
    const t = checkinTile([pt(weeks[4], 0, 3, 4), pt(weeks[5], 0, 1, 4)], "week", 0);
    expect(t.rate).toBe(0.25);
    expect(t.change).toBe(-0.5);
  });

  it("series are matched by week, not by position", () => {
    const a = rj("a", { trend_points: [pt(weeks[3], 1, 1, 1), pt(weeks[4], 1, 1, 1), pt(weeks[5], 1, 1, 1)] });
    const b = rj("b", { trend_points: [pt(weeks[5], 5, 2, 3)] });
    const series = combinedSeries([a, b]);
    expect(series.map((p) => p.week_start)).toEqual(weeks.slice(3));
    expect(series[2]).toEqual(pt(weeks[5], 6, 3, 4));
    expect(series[0]).toEqual(pt(weeks[3], 1, 1, 1));
  });

  it.each([
    [0, 4, 0],
    [1, 4, 25],
    [1, 40, 10],
    [3, 3, 100],
  ])("trend bar of %i on scale %i is %i", (c, s, h) => expect(trendBarHeight(c, s)).toBe(h));
});

describe("suggestions and alerts", () => {
  const kinds = (xs: { kind: string; id: string }[]) => xs.map((x) => `${x.kind}:${x.id}`);
  it.each<[string, ReviewJourney[], string[], string[]]>([
    ["a steady journey advances", [steady(65)], ["advanceStage:steady-advance-stage"], []],
    ["progress 59 only protects the cadence", [steady(59)], ["protectCadence:steady-protect-cadence"], []],
    [
      "an absent journey of 9 days is reduced and disconnected",
      [rj("gone", { latest_record_age_days: 9 })],
      ["reduceScope:gone-reduce-scope"],
      ["disconnected:gone-disconnected"],
    ],
    [
      "a drop from 3/4 to 1/4",
      [rj("drop", { trend_points: [pt(weeks[4], 0, 3, 4), pt(weeks[5], 0, 1, 4)] })],
      ["protectCadence:drop-protect-cadence"],
      ["checkinDrop:drop-drop"],
    ],
    [
      "previous 0/0 is no drop",
      [rj("flat", { trend_points: [pt(weeks[4], 0, 0, 0), pt(weeks[5], 0, 0, 4)] })],
      ["protectCadence:flat-protect-cadence"],
      [],
    ],
    [
      "most pending check-ins are stale; higher risk is reduced",
      [rj("one", { pending_checkin_count: 1 }), rj("three", { pending_checkin_count: 3, risk_level: "medium" })],
      ["reduceScope:three-reduce-scope"],
      ["progressStale:three-stale"],
    ],
    ["an empty scope suggests nothing", [], [], []],
  ])("%s", (_n, scope, suggestions, alerts) => {
    expect(kinds(buildSuggestions(scope, "-"))).toEqual(suggestions);
    expect(kinds(buildAlerts(scope, "-"))).toEqual(alerts);
  });

  it("figures of the advance suggestion and the drop alert", () => {
    expect(buildSuggestions([steady(65)], "-")[0].values).toEqual({
      journey: "steady",
      stage: "Base",
      weeks: 4,
      rate: 100,
      actions: 4,
    });
    const drop = buildAlerts([rj("d", { trend_points: [pt(weeks[4], 0, 3, 4), pt(weeks[5], 0, 1, 4)] })], "-")[0];
    expect(drop.values).toMatchObject({ previousRate: 75, currentRate: 25 });
  });
});
