// Consistency checks for the four message catalogs. Plain Node test runner:
//   node --test web/i18n/
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createTranslator } from "use-intl/core";
// The message parser of the i18n runtime (use-intl formats with it).
import { IntlMessageFormat } from "intl-messageformat";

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
  AccountSection: 25,
  Preferences: 42,
  AssistantPersonalization: 39,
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
  Inbox: 27,
  Notifications: 42,
  InboxPage: 29,
  Journal: 4,
  TasksPage: 36,
  ChatPanel: 147,
  FocusPage: 50,
  TaskDecomposeScreen: 11,
  TaskDecompose: 49,
  SettingsDetailShell: 2,
  LocalRuntime: 531,
  PrivacyPage: 8,
  TermsPage: 8,
  HeroNextAction: 20,
  AIFabButton: 3,
  AiHelperModal: 19,
  TimelineSection: 30,
  PersonalizationNotice: 15,
  CompanionSessionsCard: 13,
  CompanionSessionDetailView: 61,
  ReviewPage: 6,
  JourneyDashboard: 67,
  JourneyDetail: 100,
  JourneyReview: 54,
  JourneyTaskRecord: 23,
  ReviewCompanionDetailPage: 4,
  WeekSelector: 4,
  FocusTrendChart: 10,
  StrategySuggestionCard: 3,
  TraitRadarChart: 9,
  StuckReasonsCard: 7,
  HighlightsCard: 2,
  AchievementsCard: 19,
  AchievementUnlockOverlay: 20,
  AchievementNotificationBridge: 4,
  Toaster: 3,
  CompanionPage: 126,
  AuthResetPassword: 26,
  WelcomePage: 5,
  CrisisPage: 15,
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

// The arguments of a text, as the runtime parses it: for each name, whether its value shows in the
// text (a plain "{name}", or a plural whose forms write the number as "#"), and the form names of
// each plural it chooses. A text without any "{name" is shown as it stands (a JSON example's
// braces included) and has none.
const ARGUMENT = 1;
const PLURAL = 6;
const POUND = 7;
function argumentsOf(text, locale) {
  const args = new Map();
  if (!/\{\s*[A-Za-z0-9_]+\s*[,}]/.test(text)) return args;
  const entry = (name) => args.get(name) ?? args.set(name, { shown: false, plurals: [] }).get(name);
  const walk = (elements) => {
    for (const element of elements) {
      if (element.type === ARGUMENT) entry(element.value).shown = true;
      else if (element.type === PLURAL) {
        const forms = Object.values(element.options).map((option) => option.value);
        const arg = entry(element.value);
        arg.plurals.push(Object.keys(element.options));
        if (forms.some((form) => form.some((e) => e.type === POUND))) arg.shown = true;
        forms.forEach(walk);
      } else if (element.options) Object.values(element.options).forEach((option) => walk(option.value));
    }
  };
  walk(new IntlMessageFormat(text, locale).getAst());
  return args;
}

// The names whose values a text shows, sorted.
const shownNames = (text, locale) =>
  [...argumentsOf(text, locale)]
    .filter(([, arg]) => arg.shown)
    .map(([name]) => name)
    .sort();

const sorted = (keys) => [...keys].sort();

test("English catalog has the expected key count per namespace", () => {
  const counts = {};
  for (const key of flat["en-US"].keys()) {
    const ns = key.split(".")[0];
    counts[ns] = (counts[ns] ?? 0) + 1;
  }
  assert.deepEqual(counts, EXPECTED_KEYS_PER_NAMESPACE);
  assert.equal(flat["en-US"].size, 2195);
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

// A count that only chooses a word's form (" day" or " days" after a number shown beside it) may be
// left out where the language's word does not change.
test("every locale shows the values the English text shows, for each key", () => {
  const mismatches = [];
  for (const locale of LOCALES.slice(1)) {
    for (const [key, value] of flat[locale]) {
      const english = flat["en-US"].get(key);
      if (typeof english !== "string") continue;
      const want = shownNames(english, "en-US").join(",");
      const got = shownNames(value, locale).join(",");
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

// The catalogs' arguments by what they carry. A number is a count, an amount, a percentage or a
// position; every other argument is a text. A new argument name goes into one of the two.
const words = (text) => text.trim().split(/\s+/);
const NUMBER_ARGS = new Set(
  words(`
    actionCount actions approvals bytes checkinCount checkinTotal completed count currentRate days exitCode
    hours limit line loaded minutes order pendingCheckins pid port previousRate progress rate rewardAmount seconds
    skills total weeks
  `),
);
const TEXT_ARGS = new Set(
  words(`
    date email encoding fields id item journey keyword label message name provider session size slug snippet
    stage style summary target taskType time title tool unit value
  `),
);

// Numbers that no word of the text agrees with, in the languages named: units written short, a
// percentage, a position or an identifier, a count in brackets or before a slash, a word that does
// not change, and a unit handed in already in its form.
const ALL = LOCALES;
const AGREES_WITH_NOTHING = {
  "TodayPage.estimatedMinutes minutes": ALL,
  "QuickTimer.presetLabel minutes": ALL,
  "FocusPage.hero.estimatedMinutes minutes": ALL,
  "FocusPage.hero.nextStepWithEstimate minutes": ALL,
  "FocusTrendChart.tooltip minutes": ALL,
  "AuthLogin.requestCodeCountdown seconds": ALL,
  "AuthRegister.requestCodeCountdown seconds": ALL,
  "JourneyDetail.meta.progress progress": ALL,
  "JourneyReview.suggestions.advanceStage.body rate": ALL,
  "JourneyReview.riskPool.items.checkinDrop.body previousRate": ALL,
  "JourneyReview.riskPool.items.checkinDrop.body currentRate": ALL,
  "TodayPage.textMode.validation.lineIssue line": ALL,
  "JourneyDetail.stage.order order": ALL,
  "LocalRuntime.commandWorkbench.labels.pidExitValue pid": ALL,
  "LocalRuntime.commandWorkbench.labels.pidExitValue exitCode": ALL,
  "LocalRuntime.agentSection.status.daemonMeta port": ALL,
  "TasksPage.title total": ALL,
  "TasksPage.search.sectionTitle total": ALL,
  "Onboarding.demo.milestone.reward rewardAmount": ALL,
  "JourneyDetail.stage.taskProgress total": ALL,
  "JourneyReview.trend.tooltip checkinCount": ALL,
  "TasksPage.loadMore.progress total": ALL,
  "Notifications.modal.showingRange total": ALL,
  "ChatPanel.deviceRun.listTitle count": ALL,
  "JourneyDetail.stage.taskProgress completed": ["en-US"],
  "TasksPage.loadMore.progress loaded": ["en-US"],
  "Notifications.modal.showingRange count": ["en-US", "es-ES"],
  "Notifications.modal.unreadCount count": ["en-US", "es-ES"],
  "AchievementUnlockOverlay.helper.more count": ["en-US", "fr-FR"],
  "AchievementsCard.remaining count": ["en-US", "fr-FR"],
};

test("every argument is known as a number or a text", () => {
  const unknown = new Set();
  for (const locale of LOCALES)
    for (const [, value] of flat[locale]) {
      if (typeof value !== "string") continue;
      for (const name of argumentsOf(value, locale).keys())
        if (NUMBER_ARGS.has(name) === TEXT_ARGS.has(name)) unknown.add(name);
    }
  assert.deepEqual([...unknown], []);
});

// Every number the text shows or agrees with chooses the text's forms through a plural, with every
// form the language has ("many" of French and Spanish is the form for millions: "1 000 000 de
// jours"); a language with one form (Chinese) needs none.
test("every count chooses the forms its language needs", () => {
  const problems = [];
  for (const locale of LOCALES) {
    const forms = new Intl.PluralRules(locale).resolvedOptions().pluralCategories;
    for (const [key, value] of flat[locale]) {
      if (typeof value !== "string") continue;
      for (const [name, arg] of argumentsOf(value, locale)) {
        for (const options of arg.plurals) {
          if (!NUMBER_ARGS.has(name)) problems.push(`${locale} ${key}: {${name}} is not a number`);
          const missing = forms.filter((form) => !options.includes(form));
          if (missing.length) problems.push(`${locale} ${key}: {${name}} lacks ${missing.join(", ")}`);
        }
        const exempt = AGREES_WITH_NOTHING[`${key} ${name}`]?.includes(locale);
        if (NUMBER_ARGS.has(name) && forms.length > 1 && !exempt && arg.plurals.length === 0)
          problems.push(`${locale} ${key}: {${name}} is not a plural`);
      }
    }
  }
  assert.deepEqual(problems, []);
});

test("every text with arguments formats with the counts a person meets", () => {
  const problems = [];
  for (const locale of LOCALES) {
    let where = "";
    const t = createTranslator({
      locale,
      messages: catalogs[locale],
      onError: (error) => problems.push(`${where}: ${error.message}`),
    });
    for (const [key, value] of flat[locale]) {
      if (typeof value !== "string") continue;
      const names = [...argumentsOf(value, locale).keys()];
      if (!names.length) continue;
      for (const n of [0, 1, 2, 5, 21, 1000000]) {
        where = `${locale} ${key} ${n}`;
        t(key, Object.fromEntries(names.map((name) => [name, NUMBER_ARGS.has(name) ? n : "x"])));
      }
    }
  }
  assert.deepEqual(problems, []);
});

test("counts take the forms of each language", () => {
  const cases = [
    ["en-US", "TodayPage.overdueAlert.countLabel", 1, "1 task is waiting from earlier"],
    ["en-US", "TodayPage.overdueAlert.countLabel", 2, "2 tasks are waiting from earlier"],
    ["en-US", "TodayPage.overdueAlert.countLabel", 0, "0 tasks are waiting from earlier"],
    ["zh-CN", "TodayPage.overdueAlert.countLabel", 1, "有 1 个之前的任务在等你"],
    ["zh-CN", "TodayPage.overdueAlert.countLabel", 2, "有 2 个之前的任务在等你"],
    ["fr-FR", "TodayPage.overdueAlert.countLabel", 0, "0 tâche vous attend depuis avant"],
    ["fr-FR", "TodayPage.overdueAlert.countLabel", 1, "1 tâche vous attend depuis avant"],
    ["fr-FR", "TodayPage.overdueAlert.countLabel", 2, "2 tâches vous attendent depuis avant"],
    ["fr-FR", "JourneyDetail.meta.stageCount", 1000000, "1 000 000 d'étapes"],
    ["es-ES", "TodayPage.overdueAlert.countLabel", 1, "1 tarea te espera de antes"],
    ["es-ES", "TodayPage.overdueAlert.countLabel", 2, "2 tareas te esperan de antes"],
    ["es-ES", "TodayPage.overdueAlert.countLabel", 0, "0 tareas te esperan de antes"],
    ["es-ES", "AssistantPersonalization.setupIncomplete", 1, "Falta 1 campo"],
  ];
  for (const [locale, key, count, want] of cases) {
    const t = createTranslator({ locale, messages: catalogs[locale] });
    assert.equal(t(key, { count }).replace(/\u202f|\u00a0/g, " "), want, `${locale} ${key} ${count}`);
  }
});

test("texts first written in Chinese read in each person's language, the Chinese kept as its zh-CN value", () => {
  const texts = {
    "LocalRuntime.deviceManagement.toasts.approved": "已批准本地操作",
    "LocalRuntime.deviceManagement.toasts.denied": "已拒绝本地操作",
    "TaskDecompose.actions.updateSchedule": "更新日程",
    "TaskDecompose.actions.continueNextStep": "继续下一步",
    "LocalRuntime.deviceManagement.daemonStopped": "本机 daemon 当前未启动，审批与最近执行暂时不可用。",
  };
  // The devices tab's notices and toasts, first written in Chinese too.
  const devicesTab = [...flat["zh-CN"].keys()].filter(
    (k) => k.startsWith("LocalRuntime.deviceManagement.toasts.") || k === "LocalRuntime.deviceManagement.loadFailed",
  );
  assert.ok(devicesTab.length >= 15);
  for (const key of devicesTab) texts[key] ??= flat["zh-CN"].get(key);
  // Whole pages and panels first written in Chinese, with how many texts each has at least.
  const moved = {
    "AuthResetPassword.": 26,
    "WelcomePage.": 5,
    "CrisisPage.": 15,
    "CompanionPage.": 70,
    "LocalRuntime.smithery.": 31,
  };
  for (const [prefix, least] of Object.entries(moved)) {
    const keys = [...flat["zh-CN"].keys()].filter((k) => k.startsWith(prefix));
    assert.ok(keys.length >= least, `${prefix} has ${keys.length} texts`);
    for (const key of keys) texts[key] ??= flat["zh-CN"].get(key);
  }
  Object.assign(texts, {
    "AuthResetPassword.invalidLink": "重置链接无效",
    "AuthResetPassword.successTitle": "密码重置成功！",
    "CrisisPage.heading": "我们在这里支持你",
    "CrisisPage.fallback.nationalHotline.name": "全国心理援助热线",
    "CrisisPage.fallback.disclaimer":
      "本应用仅作为自我管理工具，不提供医疗诊断或治疗。如果你感到极度痛苦、有自伤念头或处于紧急危机中，请立即寻求专业帮助。",
    "CompanionPage.distraction": "分心捕捉",
    "CompanionPage.tabs.feed": "感知流",
    "LocalRuntime.smithery.title": "Smithery MCP 安装器",
    "TaskDecomposeScreen.errors.loadFailed": "加载任务失败",
    "TaskDecomposeScreen.errors.activateFailed": "确认失败，请重试",
    "TaskDecomposeScreen.retry": "重试",
    "TaskDecomposeScreen.missing": "任务不存在",
    "SettingsDetailShell.backFallback": "返回上一页",
    "AccountSection.avatarFileLabel": "头像文件上传",
    "ChatPanel.deviceRun.listTitle": "命令执行 ({count})",
    "ChatPanel.error.taskFailed": "后台任务执行失败",
    "ChatPanel.voice.noRecording": "当前环境不支持录音",
    "ChatPanel.voice.insecureContext": "当前页面不是安全上下文，无法访问麦克风",
    "ChatPanel.voice.noMicrophoneCapture":
      "当前应用环境未提供麦克风采集能力，请检查 iOS 原生应用是否已配置麦克风权限并重新构建",
    "ChatPanel.voice.noAudioProcessing": "当前应用环境不支持音频处理",
    "ChatPanel.camera.unsupported": "当前环境不支持摄像头访问",
    "ChatPanel.camera.startFailed": "无法启动摄像头",
  });
  for (const [key, chinese] of Object.entries(texts)) {
    assert.equal(flat["zh-CN"].get(key), chinese, key);
    for (const locale of ["en-US", "fr-FR", "es-ES"]) {
      const text = flat[locale].get(key);
      assert.ok(text && !/[\u3400-\u9fff\u3000-\u303f\uff00-\uffef]/.test(text), `${locale} ${key}: ${text}`);
    }
  }
});
