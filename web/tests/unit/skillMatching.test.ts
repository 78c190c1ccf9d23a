import { describe, expect, it } from "vitest";
import {
  SKILL_TOPICS,
  confidenceOf,
  findInstalledSkill,
  matchWords,
  scoreCandidates,
  topicStatus,
  topicsForPacks,
  topicWords,
} from "@/pages/local-runtime/skills/matching";

const topic = (id: string) => SKILL_TOPICS.find((t) => t.id === id)!;

describe("skill matching", () => {
  it.each<[string, string, number]>([
    ["docx", "docx", 1.1],
    ["spreadsheet", "spreadsheet", 1.6],
    ["word docx tool", "word docx", 2.2],
    ["nothing", "docx", 0],
  ])("text %j against %j scores %s", (text, words, score) => {
    expect(matchWords(text, words.split(" ")).score).toBeCloseTo(score);
  });

  it("topic words are distinct normalized words of two or more characters", () => {
    expect(topicWords(topic("word-docx"))).toEqual(["word", "docx", "document"]);
    expect(topicWords(topic("api-gateway"))).toEqual(["api", "gateway", "request"]);
  });

  it.each<
    [string, string, Array<{ slug: string; displayName?: string; summary?: string; score?: number }>, string, string]
  >([
    [
      "exact slug with a low hub score",
      "nano-pdf",
      [
        { slug: "nano-pdf", displayName: "Tiny", score: 0.1 },
        { slug: "pdf-tools", displayName: "PDF tools", summary: "extract document pdf", score: 1 },
      ],
      "high",
      "exactMatch",
    ],
    ["no candidates", "nano-pdf", [], "low", "noCandidates"],
    [
      "clear leader",
      "excel-xlsx",
      [
        { slug: "sheets", summary: "excel xlsx spreadsheet", score: 3 },
        { slug: "misc", summary: "excel", score: 0 },
      ],
      "high",
      "clearLeader",
    ],
    [
      "look-alike needs review",
      "summarize",
      [
        { slug: "summarizer-pro", summary: "summary digest", score: 1 },
        { slug: "summarize-x", summary: "summary digest", score: 0 },
      ],
      "medium",
      "needsReview",
    ],
    ["ambiguous", "obsidian", [{ slug: "notes", summary: "note taking", score: 1 }], "low", "ambiguous"],
  ])("%s", (_name, id, candidates, level, reason) => {
    const sorted = scoreCandidates(topic(id), candidates);
    expect(confidenceOf(topic(id), sorted)).toEqual({ level, reason });
  });

  it("two close candidates with high coverage are medium, not high", () => {
    const t = topic("word-docx");
    const sorted = scoreCandidates(t, [
      { slug: "a", summary: "word docx document", score: 1.25 },
      { slug: "b", summary: "word docx document", score: 0 },
    ]);
    expect(sorted[0].matchScore - sorted[1].matchScore).toBeCloseTo(1.0);
    expect(confidenceOf(t, sorted)).toEqual({ level: "medium", reason: "needsReview" });
  });

  it("sorts by match score, then by the hub's score", () => {
    const sorted = scoreCandidates(topic("obsidian"), [
      { slug: "x", summary: "vault", score: 1 },
      { slug: "y", summary: "vault", score: 2 },
      { slug: "obsidian", score: 0 },
    ]);
    expect(sorted.map((c) => c.slug)).toEqual(["obsidian", "y", "x"]);
  });

  it("recognises an installed skill and its readiness", () => {
    const skill = { name: "summarize", label: "Summarize", runtime: { kind: "python", readiness: "needs_setup" } };
    const found = findInstalledSkill(topic("summarize"), [{ name: "other", label: "Weather" }, skill]);
    expect(found).toBe(skill);
    expect(topicStatus({ failed: false, pending: false, installed: found })).toBe("setup_required");
    expect(findInstalledSkill(topic("obsidian"), [{ name: "weather", label: "Weather" }])).toBeUndefined();
    expect(topicStatus({ failed: true, pending: true, installed: found })).toBe("failed");
  });

  it("advanced automation alone shows the five automation topics", () => {
    expect(topicsForPacks(["advanced_automation"]).map((t) => t.id)).toEqual([
      "agent-browser",
      "api-gateway",
      "mcporter",
      "skill-vetter",
      "find-skills",
    ]);
  });
});
