// Lint rules for the interface. Besides the language rules they keep the folders' direction:
// app/ composes the pages; pages, shared components and the non-UI folders never import app/,
// the shared folders never import a page, and a page never imports another page (one zone per
// folder of pages/; what two pages share lives in components/ or lib/). No file may take part in
// an import cycle. The overlay libraries (dialogs, pop-overs, menus, selects) are imported only by
// components/layer/, so every overlay is named, sized, stacked and registered in one place.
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
      "no-restricted-imports": [
        "error",
        {
          paths: OVERLAY_LIBRARIES.map((name) => ({
            name,
            message: "Overlays go through @/components/layer (named, sized to the window, registered).",
          })),
        },
      ],
    },
  },
  {
    files: ["components/layer/**"],
    rules: { "no-restricted-imports": "off" },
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
