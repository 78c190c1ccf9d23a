import { describe, expect, it } from "vitest";
import {
  detailCounts,
  detailRecords,
  eventBody,
  finalSummaryOf,
  focusArc,
  sourceText,
  type DetailEvent,
} from "@/pages/companion-review/detailRules";

const note = (record_type: string, title?: string, content = "c"): DetailEvent => ({
  event_type: "note",
  content,
  payload_json: { category: "live_note_delta", record_type, ...(title !== undefined ? { title } : {}) },
});

describe("session review", () => {
  it.each<[string, DetailEvent[], unknown]>([
    [
      "attention and progress",
      [note("attention_shift"), note("progress_signal")],
      { key: "focusArc.attentionAndProgress" },
    ],
    ["attention alone", [note("attention_shift")], { key: "focusArc.attentionDominant" }],
    ["friction", [note("friction_signal"), note("mystery")], { key: "focusArc.frictionHigh" }],
    ["progress", [note("progress_signal")], { key: "focusArc.progressStable" }],
    ["nothing", [], { key: "focusArc.noPattern" }],
    [
      "trajectory wins",
      ["A", "B", "C", "D"].map((t) => note("trajectory_segment", t)).concat([note("attention_shift")]),
      { arc: "A -> B -> C -> D", chips: ["B", "C", "D"] },
    ],
  ])("focus arc: %s", (_n, events, expected) => {
    expect(focusArc(detailRecords(events), (t) => `label:${t}`)).toEqual(expected);
  });

  it("unknown record types count as generic; friction adds attention shifts", () => {
    const events = [
      note("mystery", " "),
      note("friction_signal"),
      note("attention_shift"),
      { event_type: "transcript", content: "x" },
      { event_type: "frame_observation" },
    ];
    const records = detailRecords(events);
    expect(records[0]).toMatchObject({ recordType: "generic", title: null });
    expect(detailCounts(events, records)).toEqual({
      transcripts: 1,
      frameSamples: 1,
      visualEvents: 0,
      trajectory: 0,
      progress: 0,
      friction: 2,
    });
  });

  it.each([
    ["  a \n\t b  ", "a b"],
    ["   ", null],
    ["x".repeat(200), `${"x".repeat(140)}...`],
    ["y".repeat(140), "y".repeat(140)],
  ])("source text %j", (input, out) => expect(sourceText(input)).toBe(out));

  it("summary and event bodies", () => {
    expect(
      finalSummaryOf([
        { summary_type: "final", content: "f1" },
        { summary_type: "running", content: "r" },
        { summary_type: "final", content: "f2" },
      ]),
    ).toBe("f2");
    expect(
      finalSummaryOf([
        { summary_type: "running", content: "r1" },
        { summary_type: "running", content: "r2" },
      ]),
    ).toBe("r2");
    expect(finalSummaryOf([])).toBeNull();
    expect(eventBody({ event_type: "status", content: "" })).toBe("{}");
    expect(eventBody({ event_type: "status", content: "", payload_json: { a: 1 } })).toBe('{\n  "a": 1\n}');
  });
});
