// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { parseFrame, SseFrameSplitter } from "@/api/sse/frames";
import { readChatTurnStream, readGenericStream, type ChatTurnHandlers } from "@/api/sse/reader";
import { streamTurn, STREAM_DISCONNECTED } from "@/api/sse/streams";
import { stubFetch, jsonResponse } from "./helpers/stubFetch";

function streamOf(chunks: Uint8Array[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const c of chunks) controller.enqueue(c);
      controller.close();
    },
  });
}

/** Handlers that write every callback into one log. */
function recordingHandlers(log: unknown[]): ChatTurnHandlers {
  const names = [
    "onEventId",
    "onMeta",
    "onStatus",
    "onSuspend",
    "onSnapshot",
    "onDraft",
    "onThink",
    "onChunk",
    "onFinal",
    "onArtifact",
    "onError",
  ];
  return Object.fromEntries(names.map((n) => [n, (...args: unknown[]) => log.push([n, ...args])])) as ChatTurnHandlers;
}

const SAMPLE = [
  ": keep-alive\r\n\r\n",
  'id: 1\r\ndata: {"type":"meta","seq":1,"trace_id":"t0","routing_info":{"route":"chat"},"data":{"model":"m"}}\r\n\r\n',
  'data: {"type":"task_running","seq":2,"data":{}}\n\n',
  'data: {"type":"chunk","seq":3,"data":{"content":"你好, wörld ✨","chunk_index":0}}\n\n',
  'data: {"type":"chunk","seq":4,"data":{"content":""}}\n\n',
  'id: 9\ndata: {"type":"status","seq":5,\ndata: "data":{"phase":"suspended"}}\n\n',
  'data: {"type":"status","seq":6,"data":{"phase":"suspended","suspend_message":"Need input","snapshot_id":"s1"}}\n\n',
  "data: not json\n\n",
  'event: ignored\nretry: 10\ndata: {"type":"error","seq":7,"trace_id":"t1","data":{"message":"boom"}}\n\n',
  'data: {"type":"error","seq":8,"data":{"message":"inner","trace_id":"t2"}}\n\n',
  'data: {"type":"task_failed","seq":9,"data":{}}\n\n',
  'data: {"type":"final","seq":10,"data":{"answer":"done"}}\n\n',
  "data:  [DONE]  \r\n\r\n",
  'data: {"type":"final","seq":11,"data":{"answer":"after the end"}}\n\n',
].join("");

const EXPECTED = [
  ["onEventId", "1"],
  ["onMeta", { model: "m" }, { routingInfo: { route: "chat" }, traceId: "t0" }],
  ["onEventId", "2"],
  ["onStatus", "starting"],
  ["onEventId", "3"],
  ["onChunk", "你好, wörld ✨", { chunkIndex: 0 }],
  ["onEventId", "4"],
  ["onEventId", "9"],
  ["onStatus", "suspended", expect.objectContaining({ retryCount: undefined })],
  ["onEventId", "6"],
  ["onSuspend", "Need input", "s1"],
  ["onEventId", "7"],
  ["onError", "boom (trace_id=t1)"],
  ["onEventId", "8"],
  ["onError", "inner (trace_id=t2)"],
  ["onEventId", "9"],
  ["onError", "后台任务执行失败"],
  ["onEventId", "10"],
  ["onFinal", "done"],
];

describe("event-stream framing", () => {
  it("joins data lines, prefers the id line and skips comment-only frames", () => {
    expect(parseFrame("data: a\ndata: b")).toEqual({ id: undefined, data: "a\nb" });
    expect(parseFrame("id: 1\nid:  2\ndata:x")).toEqual({ id: " 2", data: "x" });
    expect(parseFrame(": only a comment")).toEqual({ id: undefined, data: undefined });
  });

  it("treats a CR LF pair split across pieces as one line end", () => {
    const splitter = new SseFrameSplitter();
    expect(splitter.push("data: a\r")).toEqual([]);
    expect(splitter.push("\n\r")).toEqual([]);
    expect(splitter.push("\ndata: b\r\n\r\n")).toEqual([
      { id: undefined, data: "a" },
      { id: undefined, data: "b" },
    ]);
  });

  it("gives the same callbacks for the sample stream split at every byte offset", async () => {
    const bytes = new TextEncoder().encode(SAMPLE);
    const whole: unknown[] = [];
    expect(await readChatTurnStream(streamOf([bytes]), recordingHandlers(whole))).toBe(true);
    expect(whole).toEqual(EXPECTED);
    const expected = JSON.stringify(whole);
    const mismatches: number[] = [];
    for (let cut = 1; cut < bytes.length; cut++) {
      const log: unknown[] = [];
      const done = await readChatTurnStream(streamOf([bytes.slice(0, cut), bytes.slice(cut)]), recordingHandlers(log));
      if (!done || JSON.stringify(log) !== expected) mismatches.push(cut);
    }
    expect(mismatches).toEqual([]);
  });

  it("gives the same callbacks when every byte arrives alone", async () => {
    const bytes = new TextEncoder().encode(SAMPLE);
    const log: unknown[] = [];
    await readChatTurnStream(streamOf(Array.from(bytes, (b) => Uint8Array.of(b))), recordingHandlers(log));
    expect(log).toEqual(EXPECTED);
  });

  it("drops a last frame without a blank line and reports no end marker", async () => {
    const log: unknown[] = [];
    const done = await readChatTurnStream(
      streamOf([new TextEncoder().encode('data: {"type":"final","data":{"answer":"x"}}\n')]),
      recordingHandlers(log),
    );
    expect([done, log]).toEqual([false, []]);
  });

  it("reports every frame to the generic reader, non-JSON included, then done", async () => {
    const events: unknown[] = [];
    const onDone = vi.fn();
    await readGenericStream(
      streamOf([
        new TextEncoder().encode('id: 4\ndata: {"seq":9}\n\ndata: [1,2]\n\ndata: nope\n\ndata: [DONE]\n\ndata: {}\n\n'),
      ]),
      {
        onEvent: (e) => events.push(e),
        onDone,
      },
    );
    expect(events).toEqual([
      { eventId: "4", rawData: '{"seq":9}', payload: { seq: 9 } },
      { eventId: undefined, rawData: "[1,2]", payload: undefined },
      { eventId: undefined, rawData: "nope", payload: undefined },
    ]);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("reports a missing body", async () => {
    const onError = vi.fn();
    expect(await readChatTurnStream(null, { onError })).toBe(false);
    expect(onError).toHaveBeenCalledWith("No response body");
  });
});

describe("following a chat turn", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const sse = (text: string) => new Response(text, { status: 200, headers: { "content-type": "text/event-stream" } });
  const event = (seq: number) => `data: {"type":"chunk","seq":${seq},"data":{"content":"c${seq}"}}\n\n`;

  async function runWithTimers(promise: Promise<void>) {
    let settled = false;
    void promise.finally(() => (settled = true));
    while (!settled) await vi.advanceTimersByTimeAsync(250);
    await promise;
  }

  it("resumes after the last event and survives four closures without progress", async () => {
    vi.useFakeTimers();
    const empty = () => sse("");
    const { calls } = stubFetch(
      () => sse(event(3)),
      empty,
      empty,
      empty,
      empty,
      () => sse(event(4) + "data: [DONE]\n\n"),
    );
    const chunks: string[] = [];
    const onError = vi.fn();
    await runWithTimers(
      streamTurn("turn 1", { onChunk: (c) => chunks.push(c), onError }, { after_seq: 2, attempt_id: " a1 " }),
    );
    expect(chunks).toEqual(["c3", "c4"]);
    expect(onError).not.toHaveBeenCalled();
    expect(calls.map((c) => c.url.replace("http://127.0.0.1:5066/api/v1", ""))).toEqual([
      "/chat/turns/turn%201/events?after_seq=2&attempt_id=a1",
      ...Array(5).fill("/chat/turns/turn%201/events?after_seq=3&attempt_id=a1"),
    ]);
    expect(calls[0].init?.credentials).toBe("include");
    expect(calls[0].headers).toEqual({});
  });

  it("ends with the disconnection error on the fifth closure in a row without progress", async () => {
    vi.useFakeTimers();
    const { calls } = stubFetch(
      () => sse(event(7)),
      () => sse(""),
    );
    const onError = vi.fn();
    await runWithTimers(streamTurn("t", { onError }, { after_seq: 5 }));
    expect(onError).toHaveBeenCalledWith(STREAM_DISCONNECTED);
    expect(calls).toHaveLength(6);
  });

  it("stops without a callback when no event id was ever seen", async () => {
    const { calls } = stubFetch(() => sse(""));
    const onError = vi.fn();
    await streamTurn("t", { onError });
    expect(calls).toHaveLength(1);
    expect(onError).not.toHaveBeenCalled();
  });

  it("reports a refused stream through onError", async () => {
    stubFetch(() => jsonResponse({ detail: "turn_not_found" }, 404));
    const onError = vi.fn();
    await streamTurn("t", { onError });
    expect(onError).toHaveBeenCalledWith("turn_not_found");
  });

  it("refuses an id that would leave its path segment", async () => {
    const { calls } = stubFetch(() => sse(""));
    await expect(streamTurn("..", {})).rejects.toThrow("Invalid path segment");
    expect(calls).toHaveLength(0);
  });
});
