// Lint rules for the interface. Besides the language rules they keep the folders' direction:
// app/ composes the pages; pages, shared components and the non-UI folders never import app/,
// the shared folders never import a page, and a page never imports another page (one zone per
// folder of pages/; what two pages share lives in components/ or lib/). No file may take part in
// an import cycle. Everything that draws an overlay (the overlay libraries and the primitives
// beneath them, a portal, an overlay's role, <dialog>, the popover attribute, a native <select>)
// is used only in components/layer/, so every overlay is named, sized, stacked and registered in
// one place (the toast library only in components/toast/); the fence holds in every kind of
// source file, for dynamic imports too, and no comment switches it off.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import { importX } from "eslint-plugin-import-x";
import { createTypeScriptImportResolver } from "eslint-import-resolver-typescript";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

// The libraries that draw an overlay; only components/layer/ may import them.
export const OVERLAY_LIBRARIES = [
  "@radix-ui/react-alert-dialog",
  "@radix-ui/react-context-menu",
  "@radix-ui/react-dialog",
  "@radix-ui/react-dropdown-menu",
  "@radix-ui/react-hover-card",
  "@radix-ui/react-menubar",
  "@radix-ui/react-navigation-menu",
  "@radix-ui/react-popover",
  "@radix-ui/react-select",
  "@radix-ui/react-tooltip",
];

// The primitives beneath them, which draw an overlay just as well.
export const OVERLAY_PRIMITIVES = [
  "@radix-ui/react-menu",
  "@radix-ui/react-popper",
  "@radix-ui/react-portal",
  "@radix-ui/react-dismissable-layer",
  "@radix-ui/react-focus-scope",
];
// Whole scopes of positioning libraries.
const OVERLAY_SCOPES = ["@floating-ui/"];
const TOAST_LIBRARY = "@radix-ui/react-toast";
// The roles that make an element an overlay.
export const OVERLAY_ROLES = ["dialog", "alertdialog", "menu", "tooltip", "listbox"];
const LAYER_FOLDER = "components/layer/";
const TOAST_FOLDER = "components/toast/";
const FENCE_MESSAGE = "Overlays go through @/components/layer (named, sized to the window, registered).";
const HERE = path.dirname(fileURLToPath(import.meta.url));

const packageOf = (source) =>
  source
    .split("/")
    .slice(0, source.startsWith("@") ? 2 : 1)
    .join("/");

/** Why an import of `source` from `file` (relative to this folder) is refused, or null. */
function refusedSource(source, file) {
  if (/(^|[\\/])node_modules([\\/]|$)/.test(source))
    return "Import a package by its name, not by a path into node_modules.";
  if (file.startsWith(LAYER_FOLDER)) return null;
  const name = packageOf(source);
  if (name === TOAST_LIBRARY)
    return file.startsWith(TOAST_FOLDER) ? null : "Toasts go through @/components/toast (sized, kept clear, timed).";
  if ([...OVERLAY_LIBRARIES, ...OVERLAY_PRIMITIVES].includes(name) || OVERLAY_SCOPES.some((s) => source.startsWith(s)))
    return FENCE_MESSAGE;
  return null;
}

const staticValue = (node) =>
  node?.type === "Literal" && typeof node.value === "string"
    ? node.value
    : node?.type === "TemplateLiteral" && node.expressions.length === 0
      ? node.quasis[0].value.cooked
      : null;

/** The string values an expression may take (literals, both sides of a condition or `||`). */
function stringsIn(node) {
  if (!node) return [];
  if (node.type === "JSXExpressionContainer") return stringsIn(node.expression);
  if (node.type === "ConditionalExpression") return [...stringsIn(node.consequent), ...stringsIn(node.alternate)];
  if (node.type === "LogicalExpression") return [...stringsIn(node.left), ...stringsIn(node.right)];
  const value = staticValue(node);
  return value === null ? [] : [value];
}

function propertyName(node) {
  const key = node.property ?? node.key;
  if (node.computed) return staticValue(key);
  return key?.type === "Identifier" ? key.name : staticValue(key);
}

// The fence. Imports (static, dynamic, require, `import x = require`, `typeof import()`) are
// checked everywhere (a path into node_modules in the layer too); the rest in the interface's own
// code outside the layer.
const overlayFence = {
  meta: { type: "problem", schema: [] },
  create(context) {
    const file = path.relative(HERE, context.filename).split(path.sep).join("/");
    // The layer draws the overlays; the tests and build scripts run under Node and ask a page for
    // its roles (their imports are checked all the same).
    const free = file.startsWith(LAYER_FOLDER) || /^(tests|scripts)\//.test(file);
    const refuse = (node, what) => {
      if (!free) context.report({ node, message: `${what}: ${FENCE_MESSAGE}` });
    };
    const checkSource = (node, sourceNode) => {
      if (!sourceNode) return;
      const source = staticValue(sourceNode);
      if (source === null) {
        if (node.type === "ImportExpression")
          refuse(node, "A dynamic import names its module by a plain string, so the fence can check it");
        return;
      }
      const why = refusedSource(source, file);
      if (why) context.report({ node, message: why });
    };
    const checkRole = (node, valueNode) => {
      for (const value of stringsIn(valueNode))
        if (value.split(/\s+/).some((role) => OVERLAY_ROLES.includes(role))) refuse(node, `role "${value}"`);
    };
    const checkAttribute = (node, name, valueNode) => {
      if (name === "role") checkRole(node, valueNode);
      else if (name === "popover" || name === "popovertarget" || name === "aria-modal") refuse(node, name);
    };
    return {
      ImportDeclaration: (node) => checkSource(node, node.source),
      ExportNamedDeclaration: (node) => checkSource(node, node.source),
      ExportAllDeclaration: (node) => checkSource(node, node.source),
      ImportExpression: (node) => checkSource(node, node.source),
      TSImportType: (node) => checkSource(node, node.source ?? node.argument?.literal),
      TSExternalModuleReference: (node) => checkSource(node, node.expression),
      CallExpression(node) {
        const callee = node.callee;
        const name =
          callee.type === "Identifier" ? callee.name : callee.type === "MemberExpression" ? propertyName(callee) : null;
        if (name === "require") checkSource(node, node.arguments[0]);
        else if (name === "createElement") {
          const tag = staticValue(node.arguments[0])?.toLowerCase();
          if (tag === "dialog" || tag === "select") refuse(node, `<${tag}>`);
        } else if (name === "setAttribute") {
          const attribute = staticValue(node.arguments[0]);
          if (attribute) checkAttribute(node, attribute.toLowerCase(), node.arguments[1]);
        } else if (name === "showModal" || name === "showPopover" || name === "togglePopover") refuse(node, name);
      },
      Identifier(node) {
        if (node.name === "createPortal") refuse(node, "createPortal");
      },
      MemberExpression(node) {
        const name = propertyName(node);
        if (name === "createPortal") refuse(node, "createPortal");
        else if (name === "popover") refuse(node, "the popover property");
      },
      Property(node) {
        const name = propertyName(node);
        if (name === "role") checkRole(node, node.value);
        else if (name === "popover" || name === "aria-modal") refuse(node, name);
      },
      JSXOpeningElement(node) {
        const tag = node.name.type === "JSXIdentifier" ? node.name.name : null;
        if (tag === "dialog" || tag === "select") refuse(node, `<${tag}>`);
      },
      JSXAttribute(node) {
        if (node.name.type === "JSXIdentifier") checkAttribute(node, node.name.name.toLowerCase(), node.value);
      },
    };
  },
};

// A comment that would switch the fence off: one that names its rule, and one that names no rule
// (which switches every rule off). The processor reads the text and adds what it finds after the
// comments have been applied, so no comment can hide it.
const FENCE_RULE = "norvanta/overlay-fence";
const SWITCH_COMMENT =
  /(?:\/\*|\/\/)\s*eslint(-disable-next-line|-disable-line|-disable|-enable)?\b([^\n]*?)(?:\*\/|\n|$)/g;
const fenceTexts = new Map();
const fenceProcessor = {
  meta: { name: "norvanta-fence-comments" },
  preprocess(text, filename) {
    fenceTexts.set(filename, text);
    return [text];
  },
  postprocess(messages, filename) {
    const text = fenceTexts.get(filename) ?? "";
    fenceTexts.delete(filename);
    const found = [];
    for (const match of text.matchAll(SWITCH_COMMENT)) {
      const kind = match[1] ?? "";
      const rules = match[2].split("--")[0].trim();
      const bare = kind.startsWith("-disable") && rules === "";
      if (!bare && !rules.includes("norvanta/")) continue;
      const lines = text.slice(0, match.index).split("\n");
      found.push({
        ruleId: FENCE_RULE,
        severity: 2,
        message: bare
          ? "A comment that switches every rule off switches the overlay fence off too: name the rule it is for."
          : "The overlay fence is not switched off by a comment.",
        line: lines.length,
        column: lines[lines.length - 1].length + 1,
      });
    }
    return [...messages.flat(), ...found];
  },
  supportsAutofix: true,
};

const norvanta = { rules: { "overlay-fence": overlayFence }, processors: { "fence-comments": fenceProcessor } };
const ALL_SOURCES = ["**/*.{ts,tsx,mts,cts,js,jsx,mjs,cjs}"];

const SHARED = ["./components", "./lib", "./locale", "./api", "./native", "./model"];

// Every entry of pages/: a page's folder, and also a file placed directly in pages/, which belongs
// to no page and so may import none.
const PAGES = fs
  .readdirSync(path.join(path.dirname(fileURLToPath(import.meta.url)), "pages"), { withFileTypes: true })
  .map((entry) => entry.name)
  .sort();

export default tseslint.config(
  {
    ignores: ["dist/**", "node_modules/**", ".e2e-harness/**", ".ssr/**", ".vite/**", "public/**", "coverage/**"],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: {
      globals: { ...globals.browser, ...globals.node },
    },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrorsIgnorePattern: "^_" },
      ],
    },
  },
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "import-x": importX, "react-hooks": reactHooks },
    settings: {
      "import-x/extensions": [".ts", ".tsx", ".js", ".mjs"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createTypeScriptImportResolver({ project: "./tsconfig.json" })],
    },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
      "import-x/no-restricted-paths": [
        "error",
        {
          zones: [
            {
              target: ["./pages", ...SHARED],
              from: "./app",
              message: "Only app/ composes the pages; move what is shared into components/ or lib/.",
            },
            {
              target: SHARED,
              from: "./pages",
              message: "A shared piece must not depend on a page.",
            },
            ...PAGES.map((page) => ({
              target: `./pages/${page}`,
              from: "./pages",
              except: [`./${page}`],
              message: "A page must not import another page; move what they share into components/ or lib/.",
            })),
          ],
        },
      ],
    },
  },
  {
    files: ALL_SOURCES,
    plugins: { norvanta },
    processor: "norvanta/fence-comments",
    rules: { [FENCE_RULE]: "error" },
  },
  // The test browser is launched in tests/e2e/browser.mjs only, where it is kept to the loopback
  // interface, and its contexts are made there too (newLoopbackContext); the tests' moves inside
  // the app go through there as well (goInside), which waits for the new page.
  {
    files: ["**/*.{js,mjs}"],
    // This file names what the fence refuses.
    ignores: ["tests/e2e/browser.mjs", "eslint.config.js"],
    rules: {
      "no-restricted-imports": [
        "error",
        ...["playwright-core", "playwright"].map((name) => ({
          name,
          message: "Launch the test browser with launchBrowser() from tests/e2e/browser.mjs (loopback only).",
        })),
      ],
      "no-restricted-syntax": [
        "error",
        {
          selector: "CallExpression[callee.property.name=/^(newContext|launchPersistentContext|connectOverCDP)$/]",
          message: "Make a browser context with newLoopbackContext() from tests/e2e/browser.mjs (loopback only).",
        },
        // A history entry pushed or replaced by a test, called or in a script handed to the page.
        ...[
          "CallExpression[callee.property.name=/^(pushState|replaceState)$/]",
          "Literal[value=/(pushState|replaceState)/]",
          "TemplateElement[value.raw=/(pushState|replaceState)/]",
        ].map((selector) => ({
          selector,
          message:
            "Move inside the app with goInside() from tests/e2e/browser.mjs: it waits until the router shows the new page.",
        })),
      ],
    },
  },
);
