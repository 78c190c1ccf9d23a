import { describe, expect, it } from "vitest";
import { renderHook } from "@testing-library/react";
import { RECORD_LABELS, RECORD_TYPES, restoreSession, shownTitle, type StoredEvent } from "@/components/companion/feed";
import { useFeedText } from "@/components/companion/useFeedText";
import { variantHistoryEntry } from "@/pages/companion-bak/variantRules";
import { English } from "./helpers/intl";

const ev = (event_type: string, payload?: Record<string, unknown>, content: string | null = "x"): StoredEvent => ({
  event_type,
  content,
  payload_json: payload,
  created_at: "2026-12-14T10:00:00Z",
});

// Every kind of stored event both feeds rebuild, a final summary and an event without content.
const STORED = [
  ev("transcript"),
  ev("frame_observation"),
  ev("mode_change"),
  ev("user_message"),
  ev("note", { category: "assistant_reply" }),
  ev("note", { category: "distraction_capture" }),
  ev("note"),
  ev("status"),
  ...RECORD_TYPES.map((record_type) => ev("note", { category: "live_note_delta", record_type })),
];

describe("the companion feed's own words on screen", () => {
  it("read in the person's language wherever the feed rules wrote them", () => {
    const { result } = renderHook(() => useFeedText(), { wrapper: English });
    const restored = restoreSession({
      events: [...STORED, ev("note", undefined, null)],
      summaries: [{ summary_type: "final", content: "done" }],
    });
    const titles = [
      ...restored.feed.map((e) => e.title),
      ...STORED.map((e) => variantHistoryEntry(e).title),
      ...RECORD_TYPES.map((type) => RECORD_LABELS[type]),
    ].map(shownTitle);
    const contents = restored.feed.map((e) => e.content);
    const shown = [...titles.map(result.current.title), ...contents.map(result.current.content)];
    expect(shown.filter((text) => /[\u3400-\u9fff]/.test(text))).toEqual([]);
    expect(shown).toContain("Voice clip");
    expect(shown).toContain("Next step");
    expect(shown).toContain("No further content");
  });
});
