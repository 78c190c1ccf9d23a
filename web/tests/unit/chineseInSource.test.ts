// @vitest-environment node
// Every text a person reads comes from the catalogs in their language, so Chinese words in the
// interface's own code are only the ones nobody reads there: words matched against what the
// person or the service wrote, words the service is sent, and a table that already holds every
// language. A file not listed here holds none.
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const WEB_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const SKIPPED_DIRS = new Set(["node_modules", "dist", "tests", "i18n", "public", "assets"]);
const CHINESE = /[\u3400-\u9fff]/;

const ALLOWED: Record<string, string> = {
  "model/aiAssist.ts": "the requests sent to the assistant",
  "components/journeys/journeyRules.ts": "words matched in a journey's title",
  "components/achievements/rules.ts": "unit words matched in the service's achievement texts",
  "pages/review/reviewRules.ts": "unit words matched in the service's achievement texts",
  "pages/inbox/triage.ts": "words matched in what the person typed",
  "pages/onboarding/demoPlan.ts": "words matched in what the person typed",
  "pages/today/checklist/types.ts": "section headers the checklist parser also reads",
  "pages/crisis/resources.ts": "the words of the mental health centre search",
  "api/sse/reader.ts": "the words a failed background task reports; the chat shows its own text",
  "components/notifications/channels.ts": "the native module's channel table",
  "components/companion/feed.ts": "words the feed rules match and rebuild; useFeedText shows them",
  "components/companion/useFeedText.ts": "the feed rules' words with their catalog keys",
  "components/companion/storedContents.ts": "event contents stored with the service; useFeedText shows them",
  "pages/companion-bak/variantRules.ts": "words the feed rebuilds (shown through useFeedText) and the summary stored",
  "app/boot/startupFailure.ts": "the start-up failure text in all four languages",
};

/** The Chinese strings and JSX texts of a source file (comments are not looked at). */
function chineseTexts(path: string, text: string): string[] {
  const source = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, path.endsWith("x") ? 4 : 3);
  const found: string[] = [];
  const visit = (node: ts.Node) => {
    if (
      (ts.isStringLiteralLike(node) ||
        ts.isTemplateLiteralToken(node) ||
        ts.isJsxText(node) ||
        ts.isRegularExpressionLiteral(node) ||
        ts.isIdentifier(node)) &&
      CHINESE.test(node.getText(source))
    )
      found.push(`${source.getLineAndCharacterOfPosition(node.getStart(source)).line + 1}: ${node.getText(source)}`);
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

function sources(dir = WEB_ROOT, out: { path: string; text: string }[] = []) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.name.startsWith(".")) continue;
    const full = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (!SKIPPED_DIRS.has(entry.name)) sources(full, out);
    } else if (/\.tsx?$/.test(entry.name) && !entry.name.endsWith(".d.ts")) {
      out.push({ path: relative(WEB_ROOT, full).split(sep).join("/"), text: readFileSync(full, "utf8") });
    }
  }
  return out;
}

describe("Chinese in the interface's code", () => {
  const all = sources();

  it("stays in the files whose words nobody reads on screen", () => {
    const shown = Object.fromEntries(
      all
        .filter((file) => !(file.path in ALLOWED))
        .map((file) => [file.path, chineseTexts(file.path, file.text)])
        .filter(([, texts]) => texts.length > 0),
    );
    expect(shown).toEqual({});
  });

  it("lists only files that exist and still hold such words", () => {
    const holding = new Set(all.filter((f) => chineseTexts(f.path, f.text).length > 0).map((f) => f.path));
    expect(Object.keys(ALLOWED).filter((path) => !holding.has(path))).toEqual([]);
  });
});
