// @vitest-environment node
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { missingKeys, scanKeyUses, type KeyUse, type SourceText } from "./catalogKeyScan";

const WEB_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const SKIPPED_DIRS = new Set(["node_modules", "dist", "tests", "i18n", "public", "assets"]);

/** The interface's own source: every .ts/.tsx under the web root except tests, builds and declarations. */
function interfaceSources(dir = WEB_ROOT, out: SourceText[] = []): SourceText[] {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.name.startsWith(".")) continue;
    const full = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (!SKIPPED_DIRS.has(entry.name)) interfaceSources(full, out);
    } else if (/\.tsx?$/.test(entry.name) && !entry.name.endsWith(".d.ts")) {
      out.push({ path: relative(WEB_ROOT, full).split(sep).join("/"), text: readFileSync(full, "utf8") });
    }
  }
  return out;
}

const english: unknown = JSON.parse(readFileSync(join(WEB_ROOT, "i18n", "en-US.json"), "utf8"));

// Keys read straight from the catalog rather than through a translator: the head's title and
// description of the legal pages (app/headMeta.ts falls back to fixed texts, so a gap there
// would go unnoticed on the page).
const DIRECT_READS: KeyUse[] = ["PrivacyPage", "TermsPage"].flatMap((ns) =>
  ["title", "description"].map((key) => ({
    file: "app/headMeta.ts",
    line: 0,
    path: `${ns}.metadata.${key}`,
    kind: "text" as const,
  })),
);

describe("keys the interface asks for", () => {
  it("are all in the English catalog", () => {
    const uses = scanKeyUses(interfaceSources());
    // Sanity: the scan reached the pages (an empty scan would pass vacuously).
    expect(uses.length).toBeGreaterThan(0);
    expect(missingKeys([...uses, ...DIRECT_READS], english)).toEqual([]);
  });
});

// ---- the scanner on small sources ----------------------------------------------------------

const paths = (files: Record<string, string>) =>
  [
    ...new Set(
      scanKeyUses(Object.entries(files).map(([path, text]) => ({ path, text }))).map((u) =>
        u.kind === "raw" ? `raw ${u.path}` : u.path,
      ),
    ),
  ].sort();

describe("key scanner", () => {
  it.each<[string, Record<string, string>, string[]]>([
    [
      "literal keys, rich and raw; has() only probes",
      {
        "pages/a/Page.tsx": `import { useTranslations } from "use-intl";
          export default function A() {
            const t = useTranslations("Ns");
            return <p>{t("a.b")}{t.rich("c", { b: (s) => <b>{s}</b> })}{String(t.raw("d"))}{t.has("e") ? t("f", { n: 1 }) : null}</p>;
          }`,
      },
      ["Ns.a.b", "Ns.c", "Ns.f", "raw Ns.d"],
    ],
    [
      "no namespace, nested namespace, option-object forms and awaited translators",
      {
        "a.ts": `import { useTranslations, createTranslator } from "use-intl";
          export async function f(locale: string, messages: object) {
            const t = useTranslations();
            const u = useTranslations("Outer.Inner");
            const v = await getTranslations({ locale, namespace: "Meta" });
            const w = createTranslator({ locale, messages, namespace: "Created" });
            const x = await loadTranslator(locale, "Loaded");
            return [t("top.key"), u("k"), v("title"), w("w"), x("x")];
          }`,
      },
      ["Created.w", "Loaded.x", "Meta.title", "Outer.Inner.k", "top.key"],
    ],
    [
      "keys probed with has() first are optional",
      {
        "a.tsx": `type Code = "known" | "rare";
          export function A({ code }: { code: Code }) {
            const t = useTranslations("Err");
            if (t.has(\`codes.\${code}\`)) return t(\`codes.\${code}\`);
            return t.has("hint") && t("hint") ? t("hinted") : t("fallback");
          }`,
      },
      ["Err.fallback", "Err.hinted"],
    ],
    [
      "conditional keys, consts and a reassigned let",
      {
        "a.tsx": `export function A({ status }: { status: number }) {
            const t = useTranslations("Auth");
            const key = status === 401 ? "errors.invalid" : "errors.fallback";
            let other = "errors.first";
            if (status > 500) other = "errors.server";
            return t(key) + t(other) + t(status ? "x" : "y") + t(undefined ?? "z");
          }`,
      },
      [
        "Auth.errors.fallback",
        "Auth.errors.first",
        "Auth.errors.invalid",
        "Auth.errors.server",
        "Auth.x",
        "Auth.y",
        "Auth.z",
      ],
    ],
    [
      "a namespace from a literal-union prop",
      {
        "legal.tsx": `type Ns = "PrivacyPage" | "TermsPage";
          export function LegalPage({ namespace }: { namespace: Ns }) {
            const t = createTranslator(MESSAGES, namespace);
            return [t("title"), t.raw("sections")];
          }`,
      },
      ["PrivacyPage.title", "TermsPage.title", "raw PrivacyPage.sections", "raw TermsPage.sections"],
    ],
    [
      "a translator handed to a helper in another file and to a component prop",
      {
        "nav/Sidebar.tsx": `import { useTranslations } from "use-intl";
          import { items as makeItems } from "./items";
          import { Row } from "@/ui/Row";
          export function Sidebar() {
            const t = useTranslations("Sidebar");
            return <Row t={t} items={makeItems(t)} />;
          }`,
        "nav/items.tsx": `type T = (key: string) => string;
          export function items(t: T) { return [t("nav.today"), t("nav.inbox")]; }`,
        "ui/Row.tsx": `export function Row({ t, items }: { t: (k: string) => string; items: string[] }) { return <b>{t("row.more")}</b>; }`,
        "ui/Unused.tsx": `export function Unused(t: (k: string) => string) { return t("never.passed"); }`,
      },
      ["Sidebar.nav.inbox", "Sidebar.nav.today", "Sidebar.row.more"],
    ],
    [
      "template keys over literal lists, records and union types, also across files",
      {
        "locales.ts": `export const LOCALES = ["en-US", "fr-FR"] as const;
          export type Locale = (typeof LOCALES)[number];
          const KEYS: Record<Locale, string> = { "en-US": "enUS", "fr-FR": "frFR" };
          export function messageKey(locale: Locale): string { return KEYS[locale]; }`,
        "Picker.tsx": `import { LOCALES, messageKey } from "./locales";
          const TABS = ["day", "week"] as const;
          const LABELS = { done: "status.done", open: "status.open" } as const;
          export function Picker({ state }: { state: keyof typeof LABELS }) {
            const t = useTranslations("Language");
            LOCALES.map((l) => t(\`options.\${messageKey(l)}.short\`));
            for (const tab of TABS) t("tabs." + tab);
            return t(LABELS[state]) + t(LABELS.done);
          }`,
      },
      [
        "Language.options.enUS.short",
        "Language.options.frFR.short",
        "Language.status.done",
        "Language.status.open",
        "Language.tabs.day",
        "Language.tabs.week",
      ],
    ],
    [
      "run-time keys keep their fixed parts",
      {
        "a.tsx": `export function A({ item }: { item: { kind: string; labelKey: string } }) {
            const t = useTranslations("Ns");
            return [t(\`kinds.\${item.kind}.label\`), t(item.labelKey)];
          }`,
      },
      ["Ns.*", "Ns.kinds.*.label"],
    ],
    [
      "functions that merely share a translator's name",
      {
        "a.ts": `const t = (s: string) => s;
          export function f() {
            const tr = useTranslations("Ns");
            const g = (t: (k: string) => string) => t("inner");
            return [t("plain"), tr("real")];
          }`,
      },
      ["Ns.real"],
    ],
  ])("%s", (_name, files, expected) => {
    expect(paths(files)).toEqual(expected);
  });

  it("reports what the catalog cannot serve", () => {
    const catalog = { Ns: { a: "A", group: { one: "1" }, list: [{ title: "x" }], kinds: { k1: { label: "L" } } } };
    const use = (path: string, kind: KeyUse["kind"] = "text"): KeyUse => ({ file: "f.tsx", line: 3, path, kind });
    expect(
      missingKeys(
        [
          use("Ns.a"),
          use("Ns.group.one"),
          use("Ns.list", "raw"),
          use("Ns.group", "raw"),
          use("Ns.kinds.*.label"),
          use("*"),
          use("*.*"),
          use("Ns.*"),
          use("Ns.b"),
          use("Ns.group"), // an object where a text is needed
          use("Ns.kinds.*.title"),
          use("Other.a"),
          use("Ns.a.b"),
        ],
        catalog,
      ),
    ).toEqual([
      "Ns.a.b (f.tsx:3)",
      "Ns.b (f.tsx:3)",
      "Ns.group (f.tsx:3)",
      "Ns.kinds.*.title (f.tsx:3)",
      "Other.a (f.tsx:3)",
    ]);
  });
});
