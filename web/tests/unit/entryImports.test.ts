// What the first page loads before its first commit: every module the entry script imports
// statically is in the entry chunk and is evaluated before the interface starts. The achievement
// overlay and the journal load after it (or with the page that needs them).
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

const root = path.resolve(__dirname, "../..");
const EXTENSIONS = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

function resolve(from: string, spec: string): string | null {
  let base: string;
  if (spec.startsWith("@/")) base = path.join(root, spec.slice(2));
  else if (spec.startsWith(".")) base = path.resolve(path.dirname(from), spec);
  else return null; // a package
  for (const ext of EXTENSIONS) {
    const file = base + ext;
    if (fs.existsSync(file) && fs.statSync(file).isFile()) return file;
  }
  throw new Error(`cannot resolve ${spec} from ${from}`);
}

// Static imports and re-exports with values (`import type` and `export type` load nothing).
const STATIC = /^\s*(?:import|export)\s+(?!type\s)(?:[^'";]*?\s+from\s+)?["']([^"']+)["']/gm;

function staticClosure(entry: string): Set<string> {
  const seen = new Set<string>();
  const todo = [entry];
  while (todo.length) {
    const file = todo.pop()!;
    if (seen.has(file)) continue;
    seen.add(file);
    if (!/\.tsx?$/.test(file)) continue;
    const text = fs.readFileSync(file, "utf8");
    for (const match of text.matchAll(STATIC)) {
      const next = resolve(file, match[1]);
      if (next) todo.push(next);
    }
  }
  return new Set([...seen].map((file) => path.relative(root, file)));
}

describe("the entry script", () => {
  const closure = staticClosure(path.join(root, "app/entry-client.tsx"));

  it("finds the modules it does load", () => {
    expect(closure).toContain("app/Providers.tsx");
    expect(closure).toContain("lib/auth/AuthProvider.tsx");
    expect(closure).toContain("lib/saving/journalAccount.ts");
  });

  // The toast region (with its action button) stays in the entry: a toast raised by the first
  // page's own effects (a failed sign-in coming back in the address) must find it there, whole.
  it.each([
    "components/achievements/AchievementUnlockOverlay.tsx",
    "lib/saving/journal.ts",
    "lib/saving/replayAtStart.ts",
    "pages/today/text-view/replayDraft.ts",
  ])("does not load %s before the first commit", (module) => {
    expect(closure).not.toContain(module);
  });
});
