// @vitest-environment node
// The lint fence around the overlay libraries: a page that imports one directly fails lint; the
// layer's own folder may, and a page that goes through the layer passes.
import fs from "node:fs";
import path from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const web = path.resolve(__dirname, "../..");
const probe = fs.readFileSync(path.join(__dirname, "fixtures/overlayImportProbe.tsx.txt"), "utf8");
const eslint = new ESLint({ cwd: web });

async function restrictedImports(code: string, file: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: path.join(web, file) });
  return result.messages.filter((m) => m.ruleId === "no-restricted-imports").map((m) => m.message);
}

describe("overlay libraries are fenced into components/layer", () => {
  it.each([
    ["a page importing the dialog library", probe, "pages/today/Probe.tsx", true],
    [
      "a shared component importing the menu library",
      probe.replace("@radix-ui/react-dialog", "@radix-ui/react-dropdown-menu"),
      "components/timeline/Probe.tsx",
      true,
    ],
    [
      "a page importing the select library by name",
      'import { Root } from "@radix-ui/react-select";\nexport const R = Root;\n',
      "pages/settings/Probe.tsx",
      true,
    ],
    ["the layer itself importing the dialog library", probe, "components/layer/Probe.tsx", false],
    [
      "a page going through the layer",
      'import { DialogLayer } from "@/components/layer";\nexport const D = DialogLayer;\n',
      "pages/today/Probe.tsx",
      false,
    ],
  ])("%s", async (_name, code, file, fails) => {
    const messages = await restrictedImports(code, file);
    expect(messages.length > 0).toBe(fails);
    if (fails) expect(messages[0]).toMatch(/components\/layer/);
  });
});
