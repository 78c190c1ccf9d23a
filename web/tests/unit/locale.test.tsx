import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { useTranslations } from "use-intl";
import {
  isPreAuthLocaleAdopted,
  normalizeAppLocale,
  persistPreAuthLocaleSelection,
  PRE_AUTH_LOCALE_STORAGE_KEY,
} from "@/locale/locales";
import { localeFromCookieText, resolveInitialLocale } from "@/locale/initialLocale";
import { syncPreAuthLocale } from "@/locale/preAuthSync";
import {
  createTranslator,
  ENGLISH_MESSAGES,
  loadMessages,
  loadTranslator,
  mergeCatalogs,
  setCatalogLoaderForTests,
  type Catalog,
} from "@/locale/catalogs";
import { AppLocaleProvider, useAppLocaleController, type AppLocaleController } from "@/locale/AppLocaleProvider";
import { resetShellLocaleSyncForTests, ShellLocaleSync } from "@/locale/ShellLocaleSync";
import { formatLocalizedDateTime } from "@/locale/format";
import { clearCookies } from "./helpers/stubFetch";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";

const EN: Catalog = {
  Language: { title: "Language", options: { frFR: { shortLabel: "FR" } } },
  TodayPage: { textMode: { taskTab: "Tasks", sectionHeaders: { today: "Today" } } },
  Notifications: { relativeTime: { minutesAgo: "{count} minutes ago" } },
  PrivacyPage: { sections: [{ title: "A", paragraphs: ["p1"] }] },
};
const FR: Catalog = {
  Language: { title: "Langue" },
  TodayPage: { textMode: { taskTab: "Tâches" } },
  PrivacyPage: { sections: [{ title: "B", paragraphs: [] }] },
};
const ZH: Catalog = { Language: { title: "语言" } };

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => {
  clearCookies();
  localStorage.clear();
  removeNativeRuntime();
  resetShellLocaleSyncForTests();
  setCatalogLoaderForTests(async (l) => ({ "en-US": EN, "fr-FR": FR, "zh-CN": ZH, "es-ES": {} })[l]);
});

afterEach(() => setCatalogLoaderForTests(undefined));

describe("normalizeAppLocale", () => {
  it.each([
    ["zh_TW", "zh-CN"],
    ["zh-Hant-TW", "zh-CN"],
    ["FR", "fr-FR"],
    ["fr-CA", "fr-FR"],
    ["de-DE", "en-US"],
    ["", "en-US"],
    [undefined, "en-US"],
    [null, "en-US"],
    ["es-ES", "es-ES"],
    ["  es  ", "es-ES"],
    ["en-GB", "en-US"],
  ])("%j -> %s", (input, expected) => {
    expect(normalizeAppLocale(input)).toBe(expected);
  });
});

describe("catalogs", () => {
  it("merges objects key by key and replaces lists whole", () => {
    expect(mergeCatalogs({ a: { b: "1", c: "2" }, l: [1, 2] }, { a: { b: "x" }, l: [3] })).toEqual({
      a: { b: "x", c: "2" },
      l: [3],
    });
  });

  it("fills gaps of a locale with English", async () => {
    const t = await loadTranslator("fr-FR", "TodayPage");
    expect(t("textMode.sectionHeaders.today")).toBe("Today");
    expect(t("textMode.taskTab")).toBe("Tâches");
    expect((await loadMessages("fr")).PrivacyPage).toEqual({ sections: [{ title: "B", paragraphs: [] }] });
  });

  it("answers the dotted path for missing keys and fills placeholders", async () => {
    const t = await loadTranslator("en-US", "Notifications");
    expect(t("relativeTime.minutesAgo", { count: 5 })).toBe("5 minutes ago");
    expect(t("relativeTime.minutesAgo")).toBe("{count} minutes ago");
    expect(t("relativeTime.minutesAgo", { count: null })).toBe("{count} minutes ago");
    expect(t("relativeTime")).toBe("Notifications.relativeTime");
    expect(createTranslator(EN, "Inbox")("nope")).toBe("Inbox.nope");
    expect(createTranslator(EN)("PrivacyPage.sections")).toBe("PrivacyPage.sections");
    expect(createTranslator(EN).raw("PrivacyPage.sections")).toEqual([{ title: "A", paragraphs: ["p1"] }]);
    expect(createTranslator(EN, "Language").has("title")).toBe(true);
  });

  it("fails when a catalog cannot be loaded", async () => {
    setCatalogLoaderForTests(async (l) => (l === "zh-CN" ? Promise.reject(new Error("offline")) : EN));
    await expect(loadMessages("zh-CN")).rejects.toThrow("offline");
  });

  it("formats dates and refuses unparsable ones", () => {
    expect(formatLocalizedDateTime("not a date", "fr-FR")).toBeUndefined();
    expect(formatLocalizedDateTime("2026-04-19T00:00:00Z", "fr-FR", { year: "numeric", timeZone: "UTC" })).toBe("2026");
  });
});

let controller: AppLocaleController;
function Probe() {
  controller = useAppLocaleController();
  const t = useTranslations("Language");
  return <p data-testid="probe">{`${controller.locale}|${t("title")}`}</p>;
}

function renderApp(children = <Probe />) {
  return render(
    <AppLocaleProvider initialLocale="en-US" initialMessages={EN}>
      {children}
    </AppLocaleProvider>,
  );
}

describe("locale controller", () => {
  it("applies the latest choice when two switches overlap", async () => {
    const slowFr = deferred<Catalog>();
    setCatalogLoaderForTests(async (l) => (l === "fr-FR" ? slowFr.promise : l === "zh-CN" ? ZH : EN));
    renderApp();
    let first!: Promise<void>;
    await act(async () => {
      first = controller.setLocale("fr-FR");
      await controller.setLocale("zh-CN");
    });
    expect(screen.getByTestId("probe").textContent).toBe("zh-CN|语言");
    await act(async () => {
      slowFr.resolve(FR);
      await first;
    });
    expect(screen.getByTestId("probe").textContent).toBe("zh-CN|语言");
    expect(document.cookie).toContain("norvanta-ui-locale=zh-CN");
  });

  it("rewrites the cookie but loads nothing for the current locale", async () => {
    const loader = vi.fn(async () => EN);
    setCatalogLoaderForTests(loader);
    renderApp();
    await act(() => controller.setLocale("en-US"));
    expect(loader).not.toHaveBeenCalled();
    expect(document.cookie).toContain("norvanta-ui-locale=en-US");
  });

  it("keeps the locale when its catalog fails to load", async () => {
    setCatalogLoaderForTests(async (l) => (l === "fr-FR" ? Promise.reject(new Error("offline")) : EN));
    renderApp();
    await act(async () => {
      await expect(controller.setLocale("fr-FR")).rejects.toThrow("offline");
    });
    expect(screen.getByTestId("probe").textContent).toBe("en-US|Language");
  });

  it("raises outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow("useAppLocaleController must be used inside AppLocaleProvider");
  });
});

describe("ShellLocaleSync", () => {
  it("adopts a French system language on first start and tells the shell", async () => {
    const { invoke } = installNativeRuntime({ platform: "linux", locale: "fr_FR" });
    renderApp(
      <>
        <Probe />
        <ShellLocaleSync />
      </>,
    );
    await vi.waitFor(() => expect(screen.getByTestId("probe").textContent).toBe("fr-FR|Langue"));
    expect(document.cookie).toContain("norvanta-ui-locale=fr-FR");
    expect(localStorage.getItem(PRE_AUTH_LOCALE_STORAGE_KEY)).toBe("fr-FR");
    expect(isPreAuthLocaleAdopted()).toBe(true);
    const shellCalls = () => invoke.mock.calls.filter(([cmd]) => cmd === "set_shell_locale").map(([, args]) => args);
    await vi.waitFor(() => expect(shellCalls()).toEqual([{ locale: "en-US" }, { locale: "fr-FR" }]));
  });

  it.each([
    ["a locale cookie", () => (document.cookie = "norvanta-ui-locale=en-US")],
    ["a pre-sign-in choice", () => localStorage.setItem(PRE_AUTH_LOCALE_STORAGE_KEY, "zh-CN")],
  ])("does not adopt the system language with %s", async (_n, arrange) => {
    arrange();
    installNativeRuntime({ platform: "linux", locale: "fr-FR" });
    renderApp(
      <>
        <Probe />
        <ShellLocaleSync />
      </>,
    );
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(screen.getByTestId("probe").textContent).toBe("en-US|Language");
  });
});

describe("the language a page load starts in", () => {
  it.each([
    ["", undefined],
    ["other=1", undefined],
    ["norvanta-ui-locale=", undefined],
    ["a=1; norvanta-ui-locale=zh-CN; b=2", "zh-CN"],
    ["norvanta-ui-locale=fr-FR", "fr-FR"],
    ["norvanta-ui-locale=es", "es-ES"],
    ["norvanta-ui-locale=de-DE", "en-US"],
    ["xnorvanta-ui-locale=zh-CN", undefined],
  ])("cookie %j gives %s", (cookie, expected) => {
    expect(localeFromCookieText(cookie)).toBe(expected);
  });

  it("loads the cookie's catalog before the first frame, and stays English when it cannot", async () => {
    expect(await resolveInitialLocale("norvanta-ui-locale=zh-CN")).toEqual({
      locale: "zh-CN",
      messages: mergeCatalogs(EN, ZH),
    });
    expect((await resolveInitialLocale("")).locale).toBe("en-US");
    setCatalogLoaderForTests(async (l) => {
      if (l === "fr-FR") throw new Error("offline");
      return EN;
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await resolveInitialLocale("norvanta-ui-locale=fr-FR")).toEqual({
      locale: "en-US",
      messages: ENGLISH_MESSAGES,
    });
  });
});

describe("the language chosen before sign-in, once signed in", () => {
  function deps(stored: string | undefined, { failUpdate = false } = {}) {
    return {
      getPreferences: vi.fn(async () => ({ ui_locale: stored })),
      updatePreferences: vi.fn(async () => {
        if (failUpdate) throw new Error("offline");
        return {};
      }),
      setLocale: vi.fn(async () => {}),
    };
  }

  it.each([
    // choice, adopted from the system, stored in the account -> saved, put in effect
    ["fr-FR", true, "zh-CN", undefined, "zh-CN"],
    ["fr-FR", true, undefined, "fr-FR", undefined],
    ["fr-FR", false, "zh-CN", "fr-FR", undefined],
  ] as const)("choice %s (adopted %s), stored %s", async (choice, adopted, stored, saved, applied) => {
    persistPreAuthLocaleSelection(choice, { adopted });
    const d = deps(stored);
    await syncPreAuthLocale(d);
    expect(d.updatePreferences.mock.calls).toEqual(saved ? [[{ ui_locale: saved, content_locale: saved }]] : []);
    expect(d.setLocale.mock.calls).toEqual(applied ? [[applied]] : []);
    expect(localStorage.getItem(PRE_AUTH_LOCALE_STORAGE_KEY)).toBeNull();
    expect(isPreAuthLocaleAdopted()).toBe(false);
  });

  it("keeps the choice for the next attempt when saving fails, and does nothing without one", async () => {
    persistPreAuthLocaleSelection("es-ES");
    await expect(syncPreAuthLocale(deps("en-US", { failUpdate: true }))).rejects.toThrow("offline");
    expect(localStorage.getItem(PRE_AUTH_LOCALE_STORAGE_KEY)).toBe("es-ES");
    localStorage.clear();
    const d = deps("zh-CN");
    await syncPreAuthLocale(d);
    expect(d.getPreferences).not.toHaveBeenCalled();
    expect(d.setLocale).not.toHaveBeenCalled();
  });

  it("a pick made after an adoption counts as the person's own", () => {
    persistPreAuthLocaleSelection("fr-FR", { adopted: true });
    persistPreAuthLocaleSelection("es-ES");
    expect(isPreAuthLocaleAdopted()).toBe(false);
  });
});
