import { describe, expect, it } from "vitest";
import {
  closingSummary,
  makeEntry,
  makeRecord,
  offerEntry,
  recordKey,
  restoreSession,
  semanticKey,
  type DedupState,
  type FeedEntry,
  type StoredEvent,
} from "@/components/companion/feed";
import { base64OfDataUrl, frameSize, mimeOf } from "@/components/camera/frame";

describe("feed filter", () => {
  it.each<[string, FeedEntry, boolean]>([
    ["frames", makeEntry("frame", "已采样当前画面", "x"), false],
    ["mode switch system entry", makeEntry("system", "已切换到记录模式", ""), false],
    ["camera-on system entry", makeEntry("system", "摄像头已开启", ""), true],
    ["ready observation with 。", makeEntry("observation", "t", " 陪伴流式通道已准备好。 "), false],
    ["frame sample observation", makeEntry("observation", "t", "收到新的画面样本 #3"), false],
    ["new input prefix with colon", makeEntry("observation", "t", "记录到新的备注：喝水"), false],
    ["new input prefix without colon", makeEntry("observation", "t", "记录到新的备注喝水"), true],
    ["mode signal note", makeEntry("structured_note", " 模式切换 ", "随便"), false],
    ["mode switched note", makeEntry("structured_note", "x", "当前已切换到互动模式。"), false],
    ["desk visual context", makeEntry("structured_note", "视觉采样", "采样到桌面视觉上下文"), false],
    ["empty middle visual context", makeEntry("structured_note", "视觉采样", "采样到视觉上下文"), true],
  ])("%s shown: %s", (_n, entry, shown) => {
    expect(offerEntry(entry, new Map())).toBe(shown);
  });

  it.each([
    [makeEntry("observation", "", "用户离开座位"), "semantic:away"],
    [makeEntry("observation", "", "用户回到座位"), "semantic:return_to_task"],
    [makeEntry("observation", "", "暂时离开后回到任务"), "semantic:away"],
    [makeEntry("structured_note", "Note", "Typing code."), "structured_note:notetypingcode"],
    [makeEntry("transcript", "", "分心"), null],
    [makeEntry("observation", "", "  "), null],
    [makeEntry("observation", "", "“！”"), null],
  ])("semantic key of %j is %j", (entry, key) => expect(semanticKey(entry)).toBe(key));

  it("repeats within 45 s are hidden; the window restarts only when shown", () => {
    const state: DedupState = new Map();
    const at = (ms: number, content = "注意力漂移了") => makeEntry("structured_note", "n", content, 1_000_000 + ms);
    expect(offerEntry(at(0), state)).toBe(true);
    expect(offerEntry(at(30_000), state)).toBe(false);
    expect(offerEntry(at(50_000), state)).toBe(true);
    expect(offerEntry(at(90_000), state)).toBe(false);
    expect(offerEntry(at(95_000), state)).toBe(true);
    expect(offerEntry(at(1_000, "Typing code."), state)).toBe(true);
    expect(offerEntry(at(2_000, "typing code"), state)).toBe(false);
  });
});

describe("history mapping", () => {
  const ev = (event_type: string, i: number, payload?: Record<string, unknown>, content = `e${i}`): StoredEvent => ({
    event_type,
    content,
    payload_json: payload,
    created_at: new Date(Date.UTC(2026, 11, 14, 10, 0, i)).toISOString(),
  });

  it.each<[string, StoredEvent, string | null, string | null]>([
    ["transcript", ev("transcript", 1), "transcript", "历史语音片段"],
    ["frame", ev("frame_observation", 1), null, null],
    ["mode change", ev("mode_change", 1), null, null],
    ["user message", ev("user_message", 1), "system", "历史用户输入"],
    ["assistant reply", ev("note", 1, { category: "assistant_reply" }), "assistant", "历史陪伴回应"],
    [
      "live note",
      ev("note", 1, { category: "live_note_delta", record_type: "next_step" }),
      "structured_note",
      "历史下一步",
    ],
    ["distraction", ev("note", 1, { category: "distraction_capture" }), "system", "历史分心捕捉"],
    ["other note", ev("note", 1), "system", "历史备注"],
    ["status", ev("status", 1), null, null],
  ])("%s", (_n, event, kind, title) => {
    const { feed } = restoreSession({ events: [event] });
    expect(feed[0]?.kind ?? null).toBe(kind);
    expect(feed[0]?.title ?? null).toBe(title);
  });

  it("keeps the 80 newest entries, all records, and reads the figures", () => {
    const events = Array.from({ length: 100 }, (_, i) => ev("note", i, undefined, `note ${i}`));
    const restored = restoreSession({
      events,
      summaries: [],
      stats: { total_frame_count: 7 },
      window: { event_has_more: true },
    });
    expect(restored.feed).toHaveLength(80);
    expect(restored.feed[0].content).toBe("note 99");
    expect(restored.feed[79].content).toBe("note 20");
    expect(restored.frameCount).toBe(7);
    expect(restored.olderKept).toBe(true);
    const notes = Array.from({ length: 20 }, (_, i) =>
      ev("note", i, { category: "live_note_delta", record_type: "progress_signal", title: `t${i}` }),
    );
    const r2 = restoreSession({
      events: [...notes, ev("frame_observation", 30), ev("note", 31, { category: "distraction_capture" }, "手机")],
    });
    expect(r2.records).toHaveLength(20);
    expect(r2.records[0].title).toBe("t19");
    expect(r2.frameCount).toBe(1);
    expect(r2.distractions).toEqual(["手机"]);
    expect(r2.olderKept).toBe(false);
  });

  it("empty event content falls back to the payload, then to a fixed text", () => {
    const { feed } = restoreSession({ events: [ev("note", 1, { a: 1 }, ""), ev("user_message", 2, undefined, " ")] });
    expect(feed.map((e) => e.content)).toEqual(["无附加内容", '{\n  "a": 1\n}']);
  });
});

describe("records", () => {
  it("trims, labels and keys", () => {
    const r = makeRecord({ content: " go ", record_type: "nope", title: " ", meta: [1] })!;
    expect([r.recordType, r.title, r.content, r.meta]).toEqual(["generic", "结构化记录", "go", null]);
    expect(recordKey(r)).toBe("generic:结构化记录:go:{}");
    expect(makeRecord({ content: "  " })).toBeNull();
  });
});

describe("closing summary", () => {
  it.each<[string, Parameters<typeof closingSummary>[0], string]>([
    [
      "standalone interactive, frames only",
      { feed: [], mode: "interactive", frameCount: 3, distractions: [] },
      "这次陪伴进行了一段简短互动。\n过程中有持续的状态观察，但没有明显的额外变化。",
    ],
    [
      "record mode, nothing",
      { feed: [], mode: "record_only", frameCount: 0, distractions: [] },
      "这次陪伴记录了一段专注过程。",
    ],
    [
      "task, observation, transcript, distractions",
      {
        feed: [
          makeEntry("transcript", "t", " 好的 "),
          makeEntry("observation", "o", " 用户在写代码 "),
          makeEntry("structured_note", "s", "旧的"),
        ],
        mode: "interactive",
        frameCount: 9,
        distractions: ["新", "旧"],
        relatedTaskId: "t1",
      },
      "这次陪伴围绕当前任务进行。\n过程里注意到：用户在写代码\n你刚才说：好的\n还记录了 2 个分心念头，最近一个是：新",
    ],
    [
      "one distraction",
      { feed: [], mode: "record_only", frameCount: 2, distractions: ["水"] },
      "这次陪伴记录了一段专注过程。\n还记录了一个分心念头：水",
    ],
  ])("%s", (_n, input, text) => expect(closingSummary(input)).toBe(text));
});

describe("frame sizing", () => {
  it.each<[number, number, number | undefined, { width: number; height: number } | null]>([
    [1280, 720, 640, { width: 640, height: 360 }],
    [320, 240, 640, { width: 320, height: 240 }],
    [0, 240, 640, null],
    [641, 1, 640, { width: 640, height: 1 }],
    [1000, 333, undefined, { width: 1000, height: 333 }],
  ])("%ix%i at most %j wide", (w, h, max, size) => expect(frameSize(w, h, max)).toEqual(size));

  it("encoding and data URLs", () => {
    expect([mimeOf("png"), mimeOf("webp"), mimeOf(undefined)]).toEqual(["image/png", "image/webp", "image/jpeg"]);
    expect(base64OfDataUrl("data:image/jpeg;base64,AAA,B")).toBe("AAA,B");
    expect(base64OfDataUrl("nocomma")).toBeNull();
  });
});

import { EventQueue, type PendingEvent } from "@/components/companion/eventQueue";

describe("event queue", () => {
  const ev = (content: string): PendingEvent => ({ event_type: "status", source: "system", content, payload_json: {} });
  it("keeps failed events in order and sends them on the next flush", async () => {
    const q = new EventQueue();
    ["a", "b", "c"].forEach((c) => q.push(ev(c)));
    const sent: string[] = [];
    let fail = true;
    const send = async (e: PendingEvent) => {
      if (e.content === "b" && fail) throw new Error("down");
      sent.push(e.content);
    };
    await expect(q.flush(send)).rejects.toThrow("down");
    expect(sent).toEqual(["a"]);
    expect(q.size).toBe(2);
    fail = false;
    await q.flush(send);
    expect(sent).toEqual(["a", "b", "c"]);
    expect(q.size).toBe(0);
  });
});
