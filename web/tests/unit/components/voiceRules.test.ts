import { describe, expect, it } from "vitest";
import { describeVoiceClose } from "@/components/voice/closeCodes";
import { buildVoiceSocketUrl } from "@/components/voice/socketUrl";
import { normalizeSpeechText, splitSentences } from "@/components/voice/speechText";
import { applyTranscript } from "@/components/voice/transcript";
import { base64ToBytes, pcm16ToWavBlob, pcm16ToWavBytes, wavHeader } from "@/components/voice/wav";

describe("voice socket close", () => {
  it.each([
    [1000, "", undefined, undefined, false],
    [4401, "", "401 not_authenticated", "401", false],
    [4401, "  session_expired ", "401 session_expired", "401", false],
    [4403, "", "403 forbidden", "403", false],
    [4403, "origin", "403 origin", "403", false],
    [1006, "", "WebSocket closed (1006)", undefined, true],
    [1011, "server restart", "WebSocket closed (1011): server restart", undefined, true],
    [0, "", "WebSocket connection error", undefined, true],
    [undefined, undefined, "WebSocket connection error", undefined, true],
  ])("code %s reason %j", (code, reason, error, status, reconnect) => {
    expect(describeVoiceClose(code, reason)).toEqual({
      ...(error ? { error } : {}),
      ...(status ? { status } : {}),
      reconnect,
    });
  });
});

describe("voice socket address", () => {
  it.each([
    ["http://127.0.0.1:5066", "/api/v1/voice/ws/vad", {}, "ws://127.0.0.1:5066/api/v1/voice/ws/vad"],
    ["https://api.example.com/", "api/v1/voice/ws/stt", {}, "wss://api.example.com/api/v1/voice/ws/stt"],
    ["https://api.example.com", "/x", { lang: "en", skip: undefined, n: 2 }, "wss://api.example.com/x?lang=en&n=2"],
  ])("%s + %s", (base, path, query, url) => {
    expect(buildVoiceSocketUrl(base, path, query)).toBe(url);
  });
});

describe("applyTranscript", () => {
  it.each([
    ["hello", "  world ", {}, "hello world"],
    ["hello ", "world", {}, "hello world"],
    ["hello\n", "world", {}, "hello\nworld"],
    ["hello", "world", { separator: "\n" }, "hello\nworld"],
    ["hello\n", "world", { separator: "\n" }, "hello\nworld"],
    ["", " world ", {}, "world"],
    ["hello", "world", { mode: "replace" as const }, "world"],
    ["hello", "   ", {}, "hello"],
  ])("%j + %j %j", (current, transcript, options, expected) => {
    expect(applyTranscript(current, transcript, options)).toBe(expected);
  });
});

describe("speech text", () => {
  it.each([
    ["  Hello\u200B   world  ", "Hello world"],
    ["...,  Okay", "Okay"],
    ["!!!", ""],
    ["\uFEFF，。你好", "你好"],
    ["  🙂 hi", "🙂 hi"],
  ])("normalizes %j", (input, expected) => {
    expect(normalizeSpeechText(input)).toBe(expected);
  });

  it.each([
    ["Hello there. How are", ["Hello there."], " How are"],
    ["One! Two?! Three", ["One!", "Two?!"], " Three"],
    ["你好。我很好！还有", ["你好。", "我很好！"], "还有"],
    ["a; b；c", ["a;", "b；"], "c"],
    ["... hi.", ["hi."], ""],
    ["no marks", [], "no marks"],
  ])("splits %j", (buffer, sentences, rest) => {
    expect(splitSentences(buffer)).toEqual({ sentences, rest });
  });
});

describe("WAV clip", () => {
  it("has the 44-byte PCM header for 16 kHz mono 16-bit", () => {
    const h = wavHeader(3200);
    const text = (from: number, to: number) => String.fromCharCode(...h.slice(from, to));
    const view = new DataView(h.buffer);
    expect([text(0, 4), text(8, 12), text(12, 16), text(36, 40)]).toEqual(["RIFF", "WAVE", "fmt ", "data"]);
    expect({
      riffSize: view.getUint32(4, true),
      fmtSize: view.getUint32(16, true),
      format: view.getUint16(20, true),
      channels: view.getUint16(22, true),
      rate: view.getUint32(24, true),
      byteRate: view.getUint32(28, true),
      blockAlign: view.getUint16(32, true),
      bits: view.getUint16(34, true),
      dataSize: view.getUint32(40, true),
    }).toEqual({
      riffSize: 3236,
      fmtSize: 16,
      format: 1,
      channels: 1,
      rate: 16000,
      byteRate: 32000,
      blockAlign: 2,
      bits: 16,
      dataSize: 3200,
    });
    expect(Array.from(h.slice(0, 8))).toEqual([0x52, 0x49, 0x46, 0x46, 0xa4, 0x0c, 0x00, 0x00]);
  });

  it("wraps decoded bytes as audio/wav", () => {
    expect(pcm16ToWavBlob(new Uint8Array(2)).type).toBe("audio/wav");
    const bytes = pcm16ToWavBytes(base64ToBytes("AQIDBA=="));
    expect(bytes.length).toBe(48);
    expect(Array.from(bytes.slice(44))).toEqual([1, 2, 3, 4]);
    expect(new DataView(bytes.buffer).getUint32(40, true)).toBe(4);
  });

  it("refuses text that is not base64", () => {
    expect(() => base64ToBytes("@@not base64@@")).toThrow();
  });
});
