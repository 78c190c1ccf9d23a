import { describe, expect, it } from "vitest";
import {
  linkedMessageText,
  variantClosingSummary,
  variantHistoryEntry,
  variantRestore,
} from "@/pages/companion-bak/variantRules";
import { makeEntry, type StoredEvent } from "@/components/companion/feed";

const ev = (event_type: string, i: number, payload?: Record<string, unknown>): StoredEvent => ({
  event_type,
  content: `e${i}`,
  payload_json: payload,
  created_at: new Date(Date.UTC(2026, 11, 14, 10, 0, i)).toISOString(),
});

describe("variant history mapping", () => {
  it.each<[StoredEvent, string, string]>([
    [ev("transcript", 1), "transcript", "历史语音片段"],
    [ev("frame_observation", 1), "frame", "历史画面采样"],
    [ev("mode_change", 1), "system", "历史模式切换"],
    [ev("user_message", 1), "system", "历史用户输入"],
    [
      ev("note", 1, { category: "live_note_delta", record_type: "next_step", title: "Plan" }),
      "structured_note",
      "历史Plan",
    ],
    [ev("note", 1, { category: "distraction_capture" }), "system", "历史分心捕捉"],
    [ev("note", 1, { category: "assistant_reply" }), "system", "历史备注"],
    [ev("status", 1), "system", "历史状态"],
  ])("%j", (event, kind, title) => {
    const entry = variantHistoryEntry(event);
    expect([entry.kind, entry.title]).toEqual([kind, title]);
  });

  it("85 stored events give the resume entry and the 79 newest", () => {
    const events = Array.from({ length: 85 }, (_, i) => ev("status", i));
    const r = variantRestore(
      {
        events,
        summaries: [
          { summary_type: "running", content: "r" },
          { summary_type: "final", content: "f", created_at: "2026-12-14T09:00:00Z" },
        ],
      },
      { title: "Restored", text: "Session abcdefgh restored" },
    );
    expect(r.feed).toHaveLength(80);
    expect([r.feed[0].title, r.feed[0].content]).toEqual(["Restored", "Session abcdefgh restored"]);
    expect(r.feed[1].content).toBe("e84");
    expect(r.feed[79].content).toBe("e6");
    expect([r.runningSummary, r.finalSummary]).toEqual(["r", "f"]);
  });
});

describe("variant texts", () => {
  it("closing summary", () => {
    const feed = ["a", "b", "c", "d", "e", "f"].map((c, i) => makeEntry("transcript", "t", c, 100 - i));
    expect(
      variantClosingSummary({
        mode: "record_only",
        taskId: null,
        feed,
        frameCount: 2,
        distractions: ["x", "y", "z", "w"],
      }),
    ).toBe(
      [
        "模式：记录模式",
        "关联任务：无",
        "记录条目：6",
        "采样画面帧数：2",
        "分心捕捉条数：4",
        "最近语音片段：",
        "- e",
        "- d",
        "- c",
        "- b",
        "- a",
        "分心捕捉：",
        "- x",
        "- y",
        "- z",
      ].join("\n"),
    );
  });

  it.each([
    [{ message: { content: "z".repeat(100) } }, `${"z".repeat(72)}...`],
    [{ message: { content: "  a \n b " } }, "a b"],
    [{ message: { content: "  " } }, "empty"],
    [{ message: null, chat_message_id: "123456789abc" }, "unread 12345678"],
    [{ platform_message_id: "pm", link_id: "lk" }, "unread pm"],
  ])("linked message %j", (link, text) =>
    expect(linkedMessageText(link, { unresolved: (id) => `unread ${id}`, empty: "empty" })).toBe(text),
  );
});
