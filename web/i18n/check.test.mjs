// Consistency checks for the four message catalogs. Plain Node test runner:
//   node --test web/i18n/
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createTranslator } from "use-intl/core";

const here = dirname(fileURLToPath(import.meta.url));
const LOCALES = ["en-US", "zh-CN", "fr-FR", "es-ES"];
const load = (locale) => JSON.parse(readFileSync(join(here, `${locale}.json`), "utf8"));
const catalogs = Object.fromEntries(LOCALES.map((l) => [l, load(l)]));

// Keys that the French and Spanish catalogs leave to the English fallback.
const ENGLISH_ONLY_IN_FR_ES = [
  "TodayPage.textMode.sectionHeaders.today",
  "TodayPage.textMode.sectionHeaders.tomorrow",
  "TodayPage.textMode.lineCountSuffix",
  "TodayPage.textMode.completedCountSuffix",
  "TodayPage.textMode.hints.newTask",
  "TodayPage.textMode.hints.done",
  "TodayPage.textMode.hints.enter",
  "TodayPage.textMode.hints.tab",
  "AuthLogin.errors.fallback",
  "AuthLogin.errors.account_locked",
  "AuthLogin.errors.user_not_active",
];

// Besides the catalog's original keys: the accessible names of the assistant's close and send
// buttons, of the timer dial and of the set-up progress, and the messages for a failed step save,
// Today row action, focus completion and a torn reply (AiHelperModal, ChatPanel, QuickTimer,
// Onboarding, TaskDecompose, FocusPage, TodayPage).
const EXPECTED_KEYS_PER_NAMESPACE = {
  Metadata: 5,
  Manifest: 3,
  OpenGraph: 4,
  Topbar: 16,
  DesktopSidebar: 5,
  MobileBottomNav: 4,
  Language: 17,
  SettingsPage: 21,
  AccountSection: 24,
  Preferences: 42,
  AssistantPersonalization: 38,
  GeneralSection: 5,
  DeleteAccount: 8,
  OverviewCards: 2,
  TodayPage: 116,
  QuickTimer: 11,
  TodayStarterPrompt: 11,
  Onboarding: 89,
  AuthLogin: 53,
  AuthRegister: 64,
  ThirdPartyAuth: 14,
  AuthForgotPassword: 14,
  VerifyEmailPage: 15,
  Inbox: 25,
  Notifications: 39,
  InboxPage: 29,
  TasksPage: 34,
  ChatPanel: 139,
  FocusPage: 50,
  TaskDecomposeScreen: 6,
  TaskDecompose: 44,
  SettingsDetailShell: 1,
  LocalRuntime: 469,
  PrivacyPage: 8,
  TermsPage: 8,
  HeroNextAction: 19,
  AIFabButton: 3,
  AiHelperModal: 18,
  TimelineSection: 30,
  PersonalizationNotice: 15,
  CompanionSessionsCard: 13,
  CompanionSessionDetailView: 61,
  ReviewPage: 6,
  JourneyDashboard: 67,
  JourneyDetail: 100,
  JourneyReview: 53,
  JourneyTaskRecord: 23,
  ReviewCompanionDetailPage: 4,
  WeekSelector: 3,
  FocusTrendChart: 10,
  StrategySuggestionCard: 3,
  TraitRadarChart: 9,
  StuckReasonsCard: 7,
  HighlightsCard: 2,
  AchievementsCard: 19,
  AchievementUnlockOverlay: 20,
  AchievementNotificationBridge: 4,
  Toaster: 3,
};

const SECTION_KEYS = { "PrivacyPage.sections": 10, "TermsPage.sections": 12 };

// Dotted key -> leaf (a text, or the list of section records).
function flatten(node, prefix = "", out = new Map()) {
  for (const [segment, value] of Object.entries(node)) {
    const key = prefix ? `${prefix}.${segment}` : segment;
    if (value !== null && typeof value === "object" && !Array.isArray(value)) flatten(value, key, out);
    else out.set(key, value);
  }
  return out;
}
const flat = Object.fromEntries(LOCALES.map((l) => [l, flatten(catalogs[l])]));

// The argument names a text takes: "{name}" and the "{name, plural, ...}" of a count.
const placeholders = (value) =>
  [...new Set([...JSON.stringify(value).matchAll(/\{\s*([A-Za-z0-9_]+)\s*[,}]/g)].map((m) => m[1]))].sort();

const sorted = (keys) => [...keys].sort();

test("English catalog has the expected key count per namespace", () => {
  const counts = {};
  for (const key of flat["en-US"].keys()) {
    const ns = key.split(".")[0];
    counts[ns] = (counts[ns] ?? 0) + 1;
  }
  assert.deepEqual(counts, EXPECTED_KEYS_PER_NAMESPACE);
  assert.equal(flat["en-US"].size, 1925);
});

test("Chinese catalog has exactly the English keys", () => {
  assert.deepEqual(sorted(flat["zh-CN"].keys()), sorted(flat["en-US"].keys()));
});

for (const locale of ["fr-FR", "es-ES"]) {
  test(`${locale} catalog has the English keys minus the English-only ones`, () => {
    const englishOnly = new Set(ENGLISH_ONLY_IN_FR_ES);
    for (const key of ENGLISH_ONLY_IN_FR_ES) assert.ok(flat["en-US"].has(key), `English lacks ${key}`);
    const expected = [...flat["en-US"].keys()].filter((k) => !englishOnly.has(k));
    assert.deepEqual(sorted(flat[locale].keys()), sorted(expected));
  });
}

test("every locale uses the English placeholder names for each key", () => {
  const mismatches = [];
  for (const locale of LOCALES.slice(1)) {
    for (const [key, value] of flat[locale]) {
      const english = flat["en-US"].get(key);
      if (english === undefined) continue;
      const want = placeholders(english).join(",");
      const got = placeholders(value).join(",");
      if (want !== got) mismatches.push(`${locale} ${key}: expected [${want}] got [${got}]`);
    }
  }
  assert.deepEqual(mismatches, []);
});

test("no text is empty", () => {
  const empty = [];
  for (const locale of LOCALES) {
    for (const [key, value] of flat[locale]) {
      if (key in SECTION_KEYS) continue;
      if (typeof value !== "string" || value.trim() === "") empty.push(`${locale} ${key}`);
    }
  }
  assert.deepEqual(empty, []);
});

test("privacy and terms sections have their shape in every locale", () => {
  for (const locale of LOCALES) {
    for (const [key, count] of Object.entries(SECTION_KEYS)) {
      const sections = flat[locale].get(key);
      assert.ok(Array.isArray(sections), `${locale} ${key} is not a list`);
      assert.equal(sections.length, count, `${locale} ${key}`);
      sections.forEach((section, i) => {
        const where = `${locale} ${key}[${i}]`;
        assert.deepEqual(Object.keys(section).sort(), ["paragraphs", "title"], where);
        assert.equal(typeof section.title, "string", where);
        assert.notEqual(section.title.trim(), "", where);
        assert.ok(Array.isArray(section.paragraphs) && section.paragraphs.length > 0, where);
        for (const p of section.paragraphs) {
          assert.ok(typeof p === "string" && p.trim() !== "", `${where} paragraph`);
        }
      });
    }
  }
});

test("product name texts are the fixed ones", () => {
  const expected = {
    "en-US": ["Norvanta - Calm Pace Partner", "Norvanta", "Norvanta"],
    "zh-CN": ["澄序 Norvanta - 从容节奏伙伴", "澄序 Norvanta", "澄序"],
    "fr-FR": ["Norvanta - Partenaire de rythme serein", "Norvanta", "Norvanta"],
    "es-ES": ["Norvanta - Compañero de ritmo sereno", "Norvanta", "Norvanta"],
  };
  for (const locale of LOCALES) {
    const c = catalogs[locale];
    assert.deepEqual([c.Metadata.title, c.Metadata.siteName, c.Manifest.shortName], expected[locale], locale);
    assert.equal(c.Metadata.shortTitle, c.Metadata.siteName, locale);
  }
});

test("counts take the singular or plural form of each language", () => {
  const cases = [
    ["en-US", 1, "1 task is waiting from earlier"],
    ["en-US", 2, "2 tasks are waiting from earlier"],
    ["zh-CN", 1, "有 1 个之前的任务在等你"],
    ["zh-CN", 2, "有 2 个之前的任务在等你"],
    ["fr-FR", 1, "1 tâche vous attend depuis avant"],
    ["fr-FR", 2, "2 tâches vous attendent depuis avant"],
    ["es-ES", 1, "1 tarea te espera de antes"],
    ["es-ES", 2, "2 tareas te esperan de antes"],
  ];
  for (const [locale, count, want] of cases) {
    const t = createTranslator({ locale, messages: catalogs[locale], namespace: "TodayPage.overdueAlert" });
    assert.equal(t("countLabel", { count }), want, `${locale} ${count}`);
  }
});

test("every plural text of a language has the forms that language needs and formats", () => {
  const problems = [];
  for (const locale of LOCALES) {
    // "other" is always there; "one" wherever the language has a singular ("many" of French and
    // Spanish is for millions and falls back to "other").
    const needed = new Intl.PluralRules(locale).resolvedOptions().pluralCategories.filter((c) => c === "one");
    const t = createTranslator({
      locale,
      messages: catalogs[locale],
      onError: (error) => problems.push(`${locale}: ${error.message}`),
    });
    for (const [key, value] of flat[locale]) {
      if (typeof value !== "string" || !/\{\s*\w+\s*,\s*plural\s*,/.test(value)) continue;
      if (!/\bother\s*\{/.test(value)) problems.push(`${locale} ${key}: no "other" form`);
      for (const category of needed) {
        if (!new RegExp(`\\b${category}\\s*\\{`).test(value)) problems.push(`${locale} ${key}: no "${category}" form`);
      }
      const args = Object.fromEntries(placeholders(value).map((name) => [name, 2]));
      t(key, args);
    }
  }
  assert.deepEqual(problems, []);
});
