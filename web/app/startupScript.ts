// The start-up script placed inline in every page's head: it sets the platform and theme
// attributes before the first paint. It must stay self-contained (it is serialised with
// Function.prototype.toString) and must never throw.

export function norvantaStartup(win: Window & typeof globalThis): void {
  try {
    const doc = win.document;
    const root = doc.documentElement;

    const resolveRuntimePlatform = (): string => {
      try {
        const api = (win as unknown as { __NORVANTA__?: { os?: { type?: () => unknown } } }).__NORVANTA__;
        const type = api && api.os && typeof api.os.type === "function" ? api.os.type() : "";
        if (typeof type === "string" && type) return type.toLowerCase();
      } catch {
        // fall through to the browser's data
      }
      const nav = win.navigator as Navigator & { userAgentData?: { platform?: string } };
      const hinted = nav.userAgentData && nav.userAgentData.platform;
      if (typeof hinted === "string" && hinted) return hinted.toLowerCase();
      const ua = nav.userAgent || "";
      if (/android/i.test(ua)) return "android";
      if (/iphone|ipad|ipod/i.test(ua)) return "ios";
      return "";
    };

    const adjustAndroidRootFontSize = (): void => {
      try {
        const platform = resolveRuntimePlatform();
        if (platform) root.setAttribute("data-platform", platform);
        if (platform !== "android") return;
        root.style.setProperty("--mobile-root-font-size", "16px");
        const actual = parseFloat(win.getComputedStyle(root).fontSize);
        if (!actual || !isFinite(actual)) return;
        if (Math.abs(actual - 16) < 0.1) return;
        root.style.setProperty("--mobile-root-font-size", `${(16 * 16) / actual}px`);
      } catch {
        // never break the page start
      }
    };

    adjustAndroidRootFontSize();
    if (typeof win.requestAnimationFrame === "function") win.requestAnimationFrame(adjustAndroidRootFontSize);
    win.addEventListener("load", adjustAndroidRootFontSize);

    let stored: string | null = null;
    try {
      stored = win.localStorage.getItem("norvanta-theme");
    } catch {
      stored = null;
    }
    let theme = stored === "dark" || stored === "light" ? stored : "";
    if (!theme) {
      const prefersDark =
        typeof win.matchMedia === "function" && win.matchMedia("(prefers-color-scheme: dark)").matches;
      theme = prefersDark ? "dark" : "light";
    }
    root.setAttribute("data-theme", theme);
  } catch {
    // swallowed on purpose
  }
}

export const STARTUP_SCRIPT = `(${norvantaStartup.toString()})(window);`;
