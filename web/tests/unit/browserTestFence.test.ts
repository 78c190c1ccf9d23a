// @vitest-environment node
// The lint fence around the browser tests' own helpers (tests/e2e/browser.mjs): a test file that
// launches the browser, makes a context or moves inside the app by itself fails lint; browser.mjs,
// where the browser is kept to the loopback and a move waits for the new page, may.
import path from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const web = path.resolve(__dirname, "../..");
const eslint = new ESLint({ cwd: web });

async function fenced(code: string, file: string): Promise<boolean> {
  const [result] = await eslint.lintText(code, { filePath: path.join(web, file) });
  return result.messages.some((m) => m.ruleId === "no-restricted-syntax" || m.ruleId === "no-restricted-imports");
}

const MOVE = 'export const move = (page) => page.evaluate(() => window.history.pushState({}, "", "/inbox"));\n';
const CONTEXT = "export const open = (browser) => browser.newContext({});\n";
const LAUNCH = 'import { chromium } from "playwright-core";\nexport const b = chromium;\n';

describe("the browser tests go through browser.mjs", () => {
  it.each([
    ["a test moving inside the app by itself", MOVE, "tests/e2e/probe.e2e.mjs", true],
    ["a walk helper moving by itself", MOVE.replace("window.history", "history"), "tests/e2e/probeWalk.mjs", true],
    ["a move replacing the entry", MOVE.replace("pushState", "replaceState"), "tests/e2e/probe.e2e.mjs", true],
    [
      "a move in a script string handed to the page",
      "export const move = (page) => page.evaluate(\"history.pushState({}, '', '/inbox')\");\n",
      "tests/e2e/probe.e2e.mjs",
      true,
    ],
    [
      "a move in a template handed to the page",
      "export const move = (page, to) => page.evaluate(`history.replaceState({}, '', ${JSON.stringify(to)})`);\n",
      "tests/e2e/probe.e2e.mjs",
      true,
    ],
    [
      "a move by a computed name",
      'export const move = (page) => page.evaluate(() => history["pushState"]({}, "", "/inbox"));\n',
      "tests/e2e/probe.e2e.mjs",
      true,
    ],
    ["a test making its own context", CONTEXT, "tests/e2e/probe.e2e.mjs", true],
    ["a test launching the browser", LAUNCH, "tests/e2e/probe.e2e.mjs", true],
    ["browser.mjs itself", MOVE + CONTEXT + LAUNCH, "tests/e2e/browser.mjs", false],
    [
      "a test going through goInside",
      'import { goInside } from "./browser.mjs";\nexport const move = (page) => goInside(page, "/inbox");\n',
      "tests/e2e/probe.e2e.mjs",
      false,
    ],
  ])("%s", async (_name, code, file, fails) => {
    expect(await fenced(code, file)).toBe(fails);
  });
});
