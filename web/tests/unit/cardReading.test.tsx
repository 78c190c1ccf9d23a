import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import { cutText } from "@/pages/local-runtime/devices/longText";
import { directionRuns } from "@/pages/local-runtime/devices/readingOrder";
import { ShownValue } from "@/pages/local-runtime/devices/ShownValue";

describe("only runs of right-to-left letters are drawn right to left", () => {
  // Right-to-left runs marked <…>, everything else as it stands.
  const runs = (text: string) => directionRuns(text).map((r) => (r.rightToLeft ? `<${r.text}>` : r.text));
  it.each<[string, string[]]>([
    ["echo $'א\\tb'", ["echo $'", "<א>", "\\tb'"]],
    ["'/tmp/x/אב.txt.sh'", ["'/tmp/x/", "<אב>", ".txt.sh'"]],
    ["cp אלף בית", ["cp ", "<אלף>", " ", "<בית>"]],
    ["a1بِسْمِ2ב", ["a1", "<بِسْمِ>", "2", "<ב>"]], // Arabic with its marks, digits between
    ["שָׁלוֹם.md", ["<שָׁלוֹם>", ".md"]], // Hebrew points stay with their letters
    ["ܫܠܡ ދިވެހި ߒߞߏ", ["<ܫܠܡ>", " ", "<ދިވެހި>", " ", "<ߒߞߏ>"]], // Syriac, Thaana, N'Ko
    ["𞤀𞤁.txt", ["<𞤀𞤁>", ".txt"]], // Adlam, past U+FFFF
    ["ﭐﻼ", ["<ﭐﻼ>"]], // presentation forms
    ['{\n  "מפתח": "ערך"\n}', ['{\n  "', "<מפתח>", '": "', "<ערך>", '"\n}']],
    ["報告 naïve Ελλάδα", ["報告 naïve Ελλάδα"]],
    // Whole grapheme clusters: a mark from outside the script's block stays on its letter.
    ["'א\u0301b.sh'", ["'", "<א\u0301>", "b.sh'"]],
    ["سلام\u0301\u0302x", ["<سلام\u0301\u0302>", "x"]],
    ["a\u0301א", ["a\u0301", "<א>"]],
    ["", []],
  ])("%j", (text, expected) => {
    expect(runs(text)).toEqual(expected);
    expect(
      directionRuns(text)
        .map((r) => r.text)
        .join(""),
    ).toBe(text);
  });
});

describe("a long text is cut with the exact count of what follows", () => {
  it.each<[string, number, string, number]>([
    ["short", 10, "short", 0],
    ["exactly", 7, "exactly", 0],
    ["abcdef", 4, "abcd", 2],
    ["😀😀😀", 2, "😀😀", 1], // characters, not code units
    ["😀😀", 2, "😀😀", 0], // four code units, two characters: whole
    ["ab😀c", 2, "ab", 2], // the pair after the cut is one character
    ["a\uD800bc", 2, "a\uD800", 2], // a lone surrogate counts as one
    ["", 3, "", 0],
  ])("%j cut at %i", (text, limit, shown, more) => {
    expect(cutText(text, limit)).toEqual({ shown, more });
  });

  it("a megabyte keeps its first characters and counts the rest", () => {
    const text = "א".repeat(1_000_000);
    const { shown, more } = cutText(text);
    expect(shown.length + more).toBe(1_000_000);
    expect(shown.length).toBeLessThanOrEqual(2000);
  });
});

describe("a shown value draws only its shown part", () => {
  const show = (text: string, mono = true) =>
    render(
      <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
        <ShownValue text={text} mono={mono} />
      </IntlProvider>,
    ).container;

  it("right-to-left runs in their own isolates, the rest in the left-to-right text", () => {
    const container = show("'/tmp/x/אב.txt.sh'");
    const code = container.querySelector("code")!;
    expect(code.getAttribute("dir")).toBe("ltr");
    expect(code.textContent).toBe("'/tmp/x/אב.txt.sh'");
    expect([...code.querySelectorAll("bdi")].map((b) => [b.getAttribute("dir"), b.textContent])).toEqual([
      ["rtl", "אב"],
    ]);
    expect(container.querySelector("[data-testid=shown-more]")).toBeNull();
    // A combining mark is drawn in the isolate of the letter it belongs to, not on the Latin letter after it.
    const marked = show("'א\u0301b.sh'").querySelector("code")!;
    expect([...marked.querySelectorAll("bdi")].map((b) => b.textContent)).toEqual(["א\u0301"]);
    expect(marked.textContent).toBe("'א\u0301b.sh'");
  });

  it("a hundred thousand right-to-left words: the shown part only, the exact rest, copy all", () => {
    const words = Array.from({ length: 100_000 }, () => "אבג").join(" ");
    const container = show(words);
    const code = container.querySelector("code")!;
    expect(code.querySelectorAll("bdi").length).toBe(500);
    expect(code.textContent).toBe(words.slice(0, 2000) + "…");
    const more = container.querySelector("[data-testid=shown-more]")!;
    expect(more.textContent).toContain(`${(words.length - 2000).toLocaleString("en-US")} more characters`);
    expect(more.querySelector("button")!.textContent).toBe("Copy all");
  });

  it("plain texts are cut the same way", () => {
    const container = show("b".repeat(2001), false);
    expect(container.querySelector("code")).toBeNull();
    expect(container.textContent).toBe(`${"b".repeat(2000)}…1 more characterCopy all`);
  });
});
