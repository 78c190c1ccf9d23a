import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "@testing-library/react";
import { showStartupFailure, startupFailureLocale, STARTUP_FAILURE_TEXTS } from "@/app/boot/startupFailure";
import { buildFlavour, LOCAL_DEVELOPMENT_API_ORIGIN, PRODUCTION_API_ORIGIN } from "@/scripts/buildFlavour.mjs";
import { clearCookies, jsonResponse, stubFetch } from "./helpers/stubFetch";

const root = document.documentElement;

function setReadyState(state: DocumentReadyState | null) {
  if (state === null) delete (document as { readyState?: unknown }).readyState;
  else Object.defineProperty(document, "readyState", { value: state, configurable: true });
}

beforeEach(() => {
  clearCookies();
  document.body.innerHTML = "";
  root.lang = "en-US";
  delete root.dataset.norvantaStarted;
});
afterEach(() => {
  setReadyState(null);
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe("interface start-up", () => {
  it("waits for the parsed document when its script runs before the root element exists", async () => {
    stubFetch(() => jsonResponse({ detail: "not_authenticated" }, 401));
    window.history.replaceState(null, "", "/privacy");
    setReadyState("loading");
    await import("@/app/entry-client");
    expect(root.dataset.norvantaStarted).toBeUndefined();

    const container = document.createElement("div");
    container.id = "root";
    document.body.append(container);
    setReadyState("interactive");
    await act(async () => {
      document.dispatchEvent(new Event("DOMContentLoaded"));
    });
    await vi.waitFor(() => expect(root.dataset.norvantaStarted).toBe("1"));
    await vi.waitFor(() => expect(container.querySelector("h1")?.textContent).toBeTruthy());
    expect(document.querySelector("[role=alert][data-norvanta-startup-failure]")).toBeNull();
  });

  it("shows a readable message, not a blank page, when the interface cannot start", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    document.cookie = "norvanta-ui-locale=zh-CN; path=/";
    await import("@/app/entry-client");
    const alert = document.querySelector("[role=alert]");
    expect(alert?.textContent).toContain(STARTUP_FAILURE_TEXTS["zh-CN"].message);
    expect(alert?.querySelector("button")?.textContent).toBe(STARTUP_FAILURE_TEXTS["zh-CN"].reload);
    expect(root.dataset.norvantaStarted).toBeUndefined();
  });

  it("shows the message when the page itself fails to load, instead of a blank page", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    stubFetch(() => jsonResponse({ detail: "not_authenticated" }, 401));
    vi.doMock("@/pages/privacy/Page", () => {
      throw new Error("chunk failed to load");
    });
    window.history.replaceState(null, "", "/privacy");
    document.body.innerHTML = '<div id="root"></div>';
    await import("@/app/entry-client");
    await vi.waitFor(() =>
      expect(document.querySelector("[role=alert]")?.textContent).toContain(STARTUP_FAILURE_TEXTS["en-US"].message),
    );
    vi.doUnmock("@/pages/privacy/Page");
  });

  it.each([
    ["fr-FR", "en-US", "fr-FR"],
    ["", "es-ES", "es-ES"],
    ["", "zh", "zh-CN"],
    ["", "", "en-US"],
    ["xx", "fr", "en-US"],
  ])("failure text language: cookie %j, document %j -> %s", (cookie, lang, expected) => {
    if (cookie) document.cookie = `norvanta-ui-locale=${cookie}; path=/`;
    root.lang = lang;
    expect(startupFailureLocale(document)).toBe(expected);
  });

  it("replaces the page's content and clears the started marker", () => {
    document.body.innerHTML = '<div id="root"><div class="spinner"></div></div>';
    root.dataset.norvantaStarted = "1";
    showStartupFailure(document);
    expect(document.querySelector(".spinner")).toBeNull();
    expect(document.getElementById("root")?.textContent).toContain(STARTUP_FAILURE_TEXTS["en-US"].message);
    expect(root.dataset.norvantaStarted).toBeUndefined();
  });
});

describe("build flavour", () => {
  it.each([
    [{}, false, PRODUCTION_API_ORIGIN],
    [{ NORVANTA_DEV: "" }, false, PRODUCTION_API_ORIGIN],
    [{ NORVANTA_DEV: "0" }, false, PRODUCTION_API_ORIGIN],
    [{ NORVANTA_DEV: "false" }, false, PRODUCTION_API_ORIGIN],
    [{ NORVANTA_DEV: "1" }, true, LOCAL_DEVELOPMENT_API_ORIGIN],
    [{ NORVANTA_DEV: "true" }, true, LOCAL_DEVELOPMENT_API_ORIGIN],
    [{ NORVANTA_API_BASE_URL: "https://api-dev.example.test/" }, false, "https://api-dev.example.test"],
    [{ NORVANTA_DEV: "1", NORVANTA_API_BASE_URL: "  " }, true, LOCAL_DEVELOPMENT_API_ORIGIN],
  ])("%j -> development %s, API %s", (env, development, apiBaseUrl) => {
    expect(buildFlavour(env)).toEqual({ development, apiBaseUrl });
  });

  it("a release points at the production API over HTTPS", () => {
    expect(PRODUCTION_API_ORIGIN).toMatch(/^https:\/\//);
  });
});
