// @vitest-environment node
// The lint fence around the overlays: every form that draws an overlay outside components/layer
// (a library or a primitive beneath it, imported in any way, from any kind of source file; a
// portal; an overlay's role; <dialog>, <select>, the popover attribute; a path into node_modules)
// fails lint, and so does a comment that would switch the fence off. The layer itself may, and a
// page that goes through the layer passes.
import fs from "node:fs";
import path from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const web = path.resolve(__dirname, "../..");
const probe = fs.readFileSync(path.join(__dirname, "fixtures/overlayImportProbe.tsx.txt"), "utf8");
const eslint = new ESLint({ cwd: web });
const RULE = "norvanta/overlay-fence";
// Written apart, so that the probes' comments are not comments of this file.
const ESLINT = "eslint";

async function fenceFindings(code: string, file: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: path.join(web, file) });
  const other = result.messages.filter((m) => m.fatal || m.message.includes("ignored"));
  if (other.length > 0) throw new Error(other.map((m) => m.message).join("; "));
  return result.messages.filter((m) => m.ruleId === RULE).map((m) => m.message);
}

const imports = (name: string) => `import * as P from "${name}";\nexport const X = P;\n`;
const page = "pages/today/Probe.tsx";
const jsx = (body: string) => `export function Probe() {\n  return ${body};\n}\n`;

// [what, code, file, refused]
const PROBES: [string, string, string, boolean][] = [
  ["a page importing the dialog library", probe, page, true],
  ...[
    "@radix-ui/react-alert-dialog",
    "@radix-ui/react-context-menu",
    "@radix-ui/react-dropdown-menu",
    "@radix-ui/react-hover-card",
    "@radix-ui/react-menubar",
    "@radix-ui/react-navigation-menu",
    "@radix-ui/react-popover",
    "@radix-ui/react-select",
    "@radix-ui/react-tooltip",
    "@radix-ui/react-menu",
    "@radix-ui/react-popper",
    "@radix-ui/react-portal",
    "@radix-ui/react-dismissable-layer",
    "@radix-ui/react-focus-scope",
    "@floating-ui/react-dom",
    "@floating-ui/dom",
  ].map((name): [string, string, string, boolean] => [`a page importing ${name}`, imports(name), page, true]),
  ["a deep path into a library", imports("@radix-ui/react-dialog/dist/index.mjs"), page, true],
  [
    "a shared component importing the menu library",
    imports("@radix-ui/react-dropdown-menu"),
    "components/timeline/Probe.tsx",
    true,
  ],
  ["a re-export of a library", 'export * from "@radix-ui/react-popover";\n', "components/ui/Probe.ts", true],
  ["a named re-export", 'export { Root } from "@radix-ui/react-dialog";\n', "lib/Probe.ts", true],
  ["a dynamic import", 'export const load = () => import("@radix-ui/react-dialog");\n', page, true],
  ["a dynamic import by a template", "export const load = () => import(`@radix-ui/react-popover`);\n", page, true],
  [
    "a dynamic import by a computed name",
    'const n = "@radix-ui/" + "react-dialog";\nexport const load = () => import(n);\n',
    page,
    true,
  ],
  ["require", 'export const D = require("@radix-ui/react-dialog");\n', "pages/today/probe.cjs", true],
  ["import = require", 'import D = require("@radix-ui/react-dialog");\nexport { D };\n', "pages/today/Probe.cts", true],
  ["a type import", 'export type T = typeof import("@radix-ui/react-dialog");\n', page, true],
  ["an .mts file", imports("@radix-ui/react-dialog"), "pages/today/Probe.mts", true],
  ["a .js file", imports("@radix-ui/react-dialog"), "pages/today/probe.js", true],
  ["a .jsx file", imports("@radix-ui/react-dialog"), "pages/today/Probe.jsx", true],
  ["an .mjs file", imports("@radix-ui/react-dialog"), "lib/probe.mjs", true],
  [
    "a relative path into node_modules",
    imports("../../node_modules/@radix-ui/react-dialog/dist/index.mjs"),
    page,
    true,
  ],
  [
    "a relative path into node_modules from the layer",
    imports("../../node_modules/@radix-ui/react-dialog"),
    "components/layer/Probe.tsx",
    true,
  ],
  ["the toast library in a page", imports("@radix-ui/react-toast"), page, true],
  [
    "the toast library in another component",
    imports("@radix-ui/react-toast"),
    "components/notifications/Probe.tsx",
    true,
  ],
  ["createPortal imported", 'import { createPortal } from "react-dom";\nexport const P = createPortal;\n', page, true],
  [
    "createPortal through the module",
    'import * as ReactDOM from "react-dom";\nexport const P = ReactDOM.createPortal;\n',
    page,
    true,
  ],
  ...["dialog", "alertdialog", "menu", "tooltip", "listbox"].map((role): [string, string, string, boolean] => [
    `role="${role}"`,
    jsx(`<div role="${role}">x</div>`),
    page,
    true,
  ]),
  [
    "a role chosen by a condition",
    'export const P = (a: boolean) => <div role={a ? "menu" : "group"} />;\n',
    page,
    true,
  ],
  [
    "a role in createElement's props",
    'import { createElement } from "react";\nexport const P = () => createElement("div", { role: "dialog" });\n',
    page,
    true,
  ],
  [
    "a role set on an element",
    'export const mark = (el: HTMLElement) => el.setAttribute("role", "tooltip");\n',
    "lib/probe.ts",
    true,
  ],
  ["aria-modal", jsx('<div aria-modal="true">x</div>'), page, true],
  ["<dialog>", jsx("<dialog open>x</dialog>"), page, true],
  ["a dialog made by the document", 'export const d = () => document.createElement("dialog");\n', "lib/probe.ts", true],
  ["showModal", "export const show = (d: HTMLDialogElement) => d.showModal();\n", "lib/probe.ts", true],
  ["the popover attribute", jsx('<div popover="auto">x</div>'), page, true],
  [
    "a popover set on an element",
    'export const pop = (el: HTMLElement) => { el.popover = "manual"; el.showPopover(); };\n',
    "lib/probe.ts",
    true,
  ],
  ["a native select", jsx("<select><option>a</option></select>"), page, true],
  ["a native select in a .jsx file", jsx("<select><option>a</option></select>"), "components/ui/Probe.jsx", true],
  [
    "a comment switching the fence off for a line",
    `// ${ESLINT}-disable-next-line ${RULE}\n${jsx("<select />")}`,
    page,
    true,
  ],
  [
    "a comment switching the fence off for the file",
    `/* ${ESLINT}-disable ${RULE} */\n${imports("@radix-ui/react-dialog")}`,
    page,
    true,
  ],
  ["a comment switching every rule off", `/* ${ESLINT}-disable */\n${imports("@radix-ui/react-dialog")}`, page, true],
  [
    "a comment switching every rule off on its line",
    `${imports("@radix-ui/react-dialog")} // ${ESLINT}-disable-line\n`,
    page,
    true,
  ],
  ["a comment turning the rule off", `/* ${ESLINT} ${RULE}: "off" */\n${jsx('<div role="dialog" />')}`, page, true],
  // What passes.
  ["the layer itself importing the dialog library", probe, "components/layer/Probe.tsx", false],
  [
    "the layer drawing a portal and a list box",
    'import { createPortal } from "react-dom";\nexport const P = createPortal;\nexport const L = () => <div role="listbox" />;\n',
    "components/layer/Probe.tsx",
    false,
  ],
  [
    "the toast component importing the toast library",
    imports("@radix-ui/react-toast"),
    "components/toast/Probe.tsx",
    false,
  ],
  [
    "a page going through the layer",
    'import { DialogLayer } from "@/components/layer";\nexport const D = DialogLayer;\n',
    page,
    false,
  ],
  ["a dynamic import of a page's own module", 'export const load = () => import("./Other");\n', page, false],
  ["other roles", jsx('<div role="group"><span role="status" /></div>'), page, false],
  ["a comment naming another rule", `// ${ESLINT}-disable-next-line no-console\nconsole.log(1);\n`, page, false],
  ["a test asking the page for a dialog", 'export const q = { role: "dialog" };\n', "tests/unit/probe.ts", false],
];

describe("everything that draws an overlay is fenced into components/layer", () => {
  it.each(PROBES)("%s", async (_what, code, file, refused) => {
    const findings = await fenceFindings(code, file);
    expect(findings.length > 0, findings.join("; ")).toBe(refused);
  });
});
