import { describe, expect, it } from "vitest";
import { shownJson, shownText, shownWord } from "@/pages/local-runtime/devices/shownText";

describe("a word on a card reads as exactly the characters that run", () => {
  it.each<[string, string]>([
    ["plain/path-1.txt", "plain/path-1.txt"],
    ["", "''"],
    ["everything ", "'everything '"],
    [" argskill", "' argskill'"],
    ["it's", "'it'\\''s'"],
    ["two\nlines", "'two\nlines'"],
    // Direction controls: override, embedding, isolate, marks.
    ["invoice-\u202Etxt.sh", "$'invoice-\\u202Etxt.sh'"],
    ["a\u202Ab\u202Cc", "$'a\\u202Ab\\u202Cc'"],
    ["\u2067x\u2069", "$'\\u2067x\\u2069'"],
    ["a\u200Fb\u061C", "$'a\\u200Fb\\u061C'"],
    // Zero-width characters, a soft hyphen, a byte order mark, a tag character.
    ["a\u200Bb\u200Cc\u200Dd\u2060e", "$'a\\u200Bb\\u200Cc\\u200Dd\\u2060e'"],
    ["\uFEFFsoft\u00ADhyphen", "$'\\uFEFFsoft\\u00ADhyphen'"],
    ["tag\u{E0041}", "$'tag\\U000E0041'"],
    // Blanks that are not the plain space, fillers and variation selectors show nothing of their own.
    ["no\u00A0break\u3000wide", "$'no\\u00A0break\\u3000wide'"],
    ["fill\u3164er\uFE0F", "$'fill\\u3164er\\uFE0F'"],
    ["line\u2028sep", "$'line\\u2028sep'"],
    // Control characters, and quotes and backslashes beside them.
    ["tab\there\r", "$'tab\\there\\r'"],
    ["esc\x1b[31m\x01\x7f\x85", "$'esc\\e[31m\\x01\\x7F\\u0085'"],
    ["it's\u200B\\", "$'it\\'s\\u200B\\\\'"],
    ["lone\uD800", "$'lone\\uD800'"],
    // Visible characters of other scripts stay as they are.
    ["报告 2024.txt", "'报告 2024.txt'"],
    ["naïve", "'naïve'"],
  ])("%j", (word, shown) => {
    expect(shownWord(word)).toBe(shown);
  });
});

describe("texts and JSON on a card show their hidden characters", () => {
  it.each<[string, string]>([
    ["Write invoice-\u202Etxt.sh", "Write invoice-\\u202Etxt.sh"],
    ["two\nlines\u200B", "two\\nlines\\u200B"],
    ["plain text, 'quoted' \\ kept", "plain text, 'quoted' \\ kept"],
  ])("text %j", (text, shown) => {
    expect(shownText(text)).toBe(shown);
  });

  it("JSON keeps its layout and reads back as the same value", () => {
    const value = { "k\u202E": ["x\u200By", "tag\u{E0041}", "a\nb", "\u2028"], n: 1 };
    const shown = shownJson(value);
    expect(shown).toBe(
      '{\n  "k\\u202e": [\n    "x\\u200by",\n    "tag\\udb40\\udc41",\n    "a\\nb",\n    "\\u2028"\n  ],\n  "n": 1\n}',
    );
    expect(JSON.parse(shown)).toEqual(value);
  });
});

describe("long texts are shown whole and read in one pass", () => {
  it("a megabyte in one word, and a hundred thousand words", () => {
    const word = "x\u200B".repeat(500_000);
    const shown = shownWord(word);
    expect(shown.length).toBe(2 + 500_000 * 7 + 1);
    expect(shown.startsWith("$'x\\u200Bx")).toBe(true);
    const words = Array.from({ length: 100_000 }, (_, i) => `w${i} `).join("");
    expect(shownText(words)).toBe(words);
    expect(shownJson({ words })).toBe(JSON.stringify({ words }, null, 2));
  });
});
