import { describe, expect, it } from "vitest";
import { buildHead, FONT_STYLESHEET } from "@/app/head";

function headLines(): string[] {
  return buildHead({
    title: "T",
    description: "D",
    stylesheets: ["/_app/static/index.css"],
    scripts: ["/_app/static/index.js"],
    startupScript: "start()",
  }).split("\n");
}

describe("page head", () => {
  it("links the web fonts' style sheet only after the inline start-up script", () => {
    // A style sheet ahead of a parser-run script holds that script, and with it the body and the
    // interface's start, until the fonts' host answers.
    const lines = headLines();
    const inlineScript = lines.indexOf("<script>start()</script>");
    const remoteSheets = lines
      .map((line, at) => ({ line, at }))
      .filter(({ line }) => /rel="stylesheet"/.test(line) && /href="https?:/.test(line));
    expect(inlineScript).toBeGreaterThan(0);
    expect(remoteSheets.map(({ at }) => at > inlineScript)).toEqual([true]);
    expect(remoteSheets[0].line).toContain(FONT_STYLESHEET.replace(/&/g, "&amp;"));
    // The request itself still starts early.
    const preload = lines.findIndex((line) => line.includes('rel="preload" as="style"'));
    expect(preload).toBeGreaterThan(-1);
    expect(preload).toBeLessThan(inlineScript);
    expect(lines.indexOf('<link rel="stylesheet" href="/_app/static/index.css"/>')).toBeLessThan(inlineScript);
  });
});
