import { describe, expect, it } from "vitest";
import {
  cardStatusTile,
  fromDateTimeField,
  inferJourneyTheme,
  journeyCardTheme,
  selectStageAfterLoad,
  toggledJourneyStatus,
  triggerOpens,
  visibleJourneys,
  type JourneySummary,
} from "@/components/journeys/journeyRules";

describe("journey theme", () => {
  it.each([
    [{ title: "Run a half marathon" }, "fitness"],
    [{ title: "Product roadmap" }, "work"],
    [{ title: "Learn Python", description: "gym after class" }, "fitness"],
    [{ title: "准备考试" }, "learning"],
    [{ title: "Plant a garden" }, "life"],
    [{ title: "", target_outcome: "Ship the LAUNCH" }, "work"],
  ])("%j infers %s", (journey, theme) => {
    expect(inferJourneyTheme(journey)).toBe(theme);
  });

  it("a card uses the category when it names a theme, else the inferred one", () => {
    expect(journeyCardTheme({ id: "1", title: "gym", category: "work" })).toBe("work");
    expect(journeyCardTheme({ id: "1", title: "gym", category: "other" })).toBe("fitness");
    expect(journeyCardTheme({ id: "1", title: "Run a half marathon" })).toBe("fitness");
  });
});

const j = (id: string, extra: Partial<JourneySummary> = {}): JourneySummary => ({
  id,
  title: id,
  status: "active",
  ...extra,
});

describe("visible journeys", () => {
  const ids = (list: JourneySummary[]) => list.map((x) => x.id);
  it.each<[string, JourneySummary[], string, "recent" | "risk" | "paused", string[]]>([
    [
      "risk ranks by level, then pending check-ins",
      [
        j("a", { risk_level: "high", pending_checkin_count: 1 }),
        j("b", { risk_level: "low" }),
        j("c", { risk_level: "high", pending_checkin_count: 3 }),
      ],
      "",
      "risk",
      ["c", "a", "b"],
    ],
    [
      "equal risk: active first, then newest record",
      [
        j("p", { status: "paused", risk_level: "high", latest_recorded_at: "2026-12-10T00:00:00Z" }),
        j("old", { risk_level: "high", latest_recorded_at: "2026-12-01T00:00:00Z" }),
        j("new", { risk_level: "high", latest_recorded_at: "2026-12-09T00:00:00Z" }),
      ],
      "",
      "risk",
      ["new", "old", "p"],
    ],
    [
      "recent ignores risk; an unparsable time counts as 0; ties keep order",
      [
        j("x", { risk_level: "high", latest_recorded_at: "nope" }),
        j("y", { latest_recorded_at: "2026-01-01" }),
        j("z"),
      ],
      "",
      "recent",
      ["y", "x", "z"],
    ],
    ["paused keeps only paused", [j("a"), j("b", { status: "paused" })], "", "paused", ["b"]],
    [
      "the query matches the current stage title",
      [j("a", { current_stage: { title: "Base Building" } }), j("b", { description: "other" })],
      "  base ",
      "recent",
      ["a"],
    ],
  ])("%s", (_name, list, query, filter, expected) => {
    expect(ids(visibleJourneys(list, query, filter))).toEqual(expected);
  });
});

describe("journey detail rules", () => {
  it.each([
    [2, 2, false],
    [2, 3, true],
    [0, 0, false],
  ])("trigger %i -> %i opens: %s", (a, b, opens) => expect(triggerOpens(a, b)).toBe(opens));

  it.each([
    [
      [
        { id: "a", status: "completed" },
        { id: "b", status: "active" },
      ],
      "a",
      "a",
    ],
    [
      [
        { id: "a", status: "completed" },
        { id: "b", status: "active" },
      ],
      "gone",
      "b",
    ],
    [[{ id: "a", status: "upcoming" }], null, "a"],
    [[], "x", null],
  ])("stages %j with %j select %j", (stages, selected, expected) => {
    expect(selectStageAfterLoad(stages, selected)).toBe(expected);
  });

  it.each([
    ["paused", "active"],
    ["active", "paused"],
    ["completed", "paused"],
  ])("toggle of %s sends %s", (status, sent) => expect(toggledJourneyStatus(status)).toBe(sent));

  it("card status tile order", () => {
    expect(cardStatusTile(j("a", { status: "paused", pending_checkin_count: 2 }))).toEqual({
      label: "stats.paused",
      value: "status.paused",
    });
    expect(cardStatusTile(j("a", { pending_checkin_count: 2, risk_level: "high" }))).toEqual({
      label: "stats.checkins",
      value: 2,
    });
    expect(cardStatusTile(j("a", { risk_level: "high" }))).toEqual({ label: "stats.risk", value: "risk.high" });
    expect(cardStatusTile(j("a"))).toEqual({ label: "cards.stableProgress", value: "risk.low" });
  });

  it("date fields are sent with the user's offset", () => {
    const sent = fromDateTimeField("2026-12-14T09:30");
    expect(sent).toMatch(/^2026-12-14T09:30:00[+-]\d{2}:\d{2}$/);
    expect(new Date(sent).getTime()).toBe(new Date(2026, 11, 14, 9, 30).getTime());
    expect(fromDateTimeField("")).toBe("");
  });
});
