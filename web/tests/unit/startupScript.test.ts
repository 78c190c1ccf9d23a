import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { norvantaStartup, STARTUP_SCRIPT } from "@/app/startupScript";

type W = Window & typeof globalThis;

function fakeWindow(o: {
  stored?: string | null;
  prefersDark?: boolean;
  osType?: string;
  ua?: string;
  fontSize?: string;
}) {
  const root = document.documentElement;
  return {
    document,
    navigator: { userAgent: o.ua ?? "Mozilla/5.0 (X11; Linux x86_64)" },
    localStorage: { getItem: () => o.stored ?? null },
    matchMedia: () => ({ matches: Boolean(o.prefersDark) }),
    getComputedStyle: () => ({ fontSize: o.fontSize ?? "16px" }),
    requestAnimationFrame: vi.fn(),
    addEventListener: vi.fn(),
    __NORVANTA__: o.osType ? { os: { type: () => o.osType } } : undefined,
    root,
  } as unknown as W;
}

beforeEach(() => {
  const root = document.documentElement;
  root.removeAttribute("data-theme");
  root.removeAttribute("data-platform");
  root.style.removeProperty("--mobile-root-font-size");
});
afterEach(() => vi.restoreAllMocks());

describe("start-up script", () => {
  it.each([
    [{ stored: "dark", prefersDark: false }, "dark"],
    [{ stored: "light", prefersDark: true }, "light"],
    [{ stored: null, prefersDark: true }, "dark"],
    [{ stored: "auto", prefersDark: false }, "light"],
  ])("theme %j -> %s", (o, expected) => {
    norvantaStartup(fakeWindow(o));
    expect(document.documentElement.getAttribute("data-theme")).toBe(expected);
  });

  it("marks the desktop platform from the OS module before the first render", () => {
    norvantaStartup(fakeWindow({ osType: "Linux" }));
    expect(document.documentElement.getAttribute("data-platform")).toBe("linux");
  });

  it.each([
    ["16.05px", "16px"],
    ["20px", "12.8px"],
    ["0px", "16px"],
  ])("on android a root font size of %s gives %s", (fontSize, expected) => {
    norvantaStartup(fakeWindow({ ua: "Mozilla/5.0 (Linux; Android 14)", fontSize }));
    expect(document.documentElement.getAttribute("data-platform")).toBe("android");
    expect(document.documentElement.style.getPropertyValue("--mobile-root-font-size")).toBe(expected);
  });

  it("swallows every error", () => {
    const broken = {
      get document(): Document {
        throw new Error("no document");
      },
    } as unknown as W;
    expect(() => norvantaStartup(broken)).not.toThrow();
  });

  it("is a self-contained script text", () => {
    expect(STARTUP_SCRIPT.startsWith("(function")).toBe(true);
    expect(STARTUP_SCRIPT).not.toContain("</script");
  });
});
