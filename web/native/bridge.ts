// Native bridge client: where the page runs and how it reaches the desktop shell. Every test here
// answers a neutral value instead of failing; invoke itself passes rejections on to the caller.
import { globalApi, nativeWindow, type NativeEvent, type Unlisten } from "./globals";

export type RuntimePlatform = string;
export type DesktopPlatform = "windows" | "macos";
export type MobilePlatform = "android" | "ios";
export type ClientPlatformValue = "ios" | "android" | "desktop";

export function native_runtime_available(): boolean {
  try {
    const win = nativeWindow();
    if (!win) return false;
    if ((globalThis as { __NORVANTA_RUNTIME__?: unknown }).__NORVANTA_RUNTIME__ === true) return true;
    if (win.__NORVANTA__ || win.__NORVANTA_INTERNALS__) return true;
    return false;
  } catch {
    return false;
  }
}

function osPlatformWord(): string | undefined {
  try {
    const value = globalApi()?.os?.platform?.();
    return typeof value === "string" && value ? value.toLowerCase() : undefined;
  } catch {
    return undefined;
  }
}

/** The runtime platform word, or undefined in a plain browser. */
export function runtimePlatform(): RuntimePlatform | undefined {
  try {
    if (!native_runtime_available()) return undefined;
    const fromOs = osPlatformWord();
    if (fromOs) return fromOs;
    const attr = document.documentElement.getAttribute("data-platform");
    if (attr) return attr;
    const ua = (navigator.userAgent || "").toLowerCase();
    if (ua.includes("android")) return "android";
    if (ua.includes("iphone") || ua.includes("ipad")) return "ios";
    if (ua.includes("windows")) return "windows";
    if (ua.includes("mac os x") || ua.includes("macintosh")) return "macos";
    return undefined;
  } catch {
    return undefined;
  }
}

export function desktop_platform(): DesktopPlatform | undefined {
  const p = runtimePlatform();
  return p === "windows" || p === "macos" ? p : undefined;
}

export function mobile_platform(): MobilePlatform | undefined {
  const p = runtimePlatform();
  return p === "android" || p === "ios" ? p : undefined;
}

/**
 * The desktop shells that carry the native desktop sign-in session and the calendar mirror:
 * macOS and Linux (whose shell provides the same two layers).
 */
export function desktopNativeLayersPlatform(): "macos" | "linux" | undefined {
  const p = runtimePlatform();
  return p === "macos" || p === "linux" ? p : undefined;
}

let clientPlatformPromise: Promise<ClientPlatformValue | undefined> | undefined;

function computeClientPlatform(): ClientPlatformValue | undefined {
  try {
    const api = globalApi();
    if (!api) return undefined;
    const p = api.os?.platform?.();
    if (p === "ios" || p === "android") return p;
    if (p === "windows" || p === "macos" || p === "linux") return "desktop";
    return undefined;
  } catch {
    return undefined;
  }
}

/** Value of the client platform header; computed once per page life. */
export function getClientPlatformHeader(): Promise<ClientPlatformValue | undefined> {
  if (!clientPlatformPromise) clientPlatformPromise = Promise.resolve().then(computeClientPlatform);
  return clientPlatformPromise;
}

/** Test hook: forget the cached client platform value. */
export function resetClientPlatformForTests(): void {
  clientPlatformPromise = undefined;
}

/** Calls a native command (application command by bare name, module command as "plugin:m|cmd"). */
export async function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const win = nativeWindow();
  const fn = win?.__NORVANTA__?.core?.invoke ?? win?.__NORVANTA_INTERNALS__?.invoke;
  if (!fn) throw new Error("native runtime unavailable");
  return (await fn(cmd, args ?? {})) as T;
}

export async function listen<T>(name: string, handler: (event: NativeEvent<T>) => void): Promise<Unlisten> {
  const listenFn = globalApi()?.event?.listen;
  if (!listenFn) throw new Error("native runtime unavailable");
  return listenFn<T>(name, handler);
}

/** Operating-system module. */
export const os = {
  platform(): string | undefined {
    return osPlatformWord();
  },
  type(): string | undefined {
    try {
      const value = globalApi()?.os?.type?.();
      return typeof value === "string" && value ? value.toLowerCase() : undefined;
    } catch {
      return undefined;
    }
  },
  async locale(): Promise<string | undefined> {
    const fn = globalApi()?.os?.locale;
    if (fn) {
      const value = await fn();
      return typeof value === "string" && value ? value : undefined;
    }
    const value = await invoke<unknown>("plugin:os|locale");
    return typeof value === "string" && value ? value : undefined;
  },
};

/** The native HTTP module's fetch, or undefined when the shell does not offer one. */
export function nativeHttpFetch(): ((input: RequestInfo | URL, init?: RequestInit) => Promise<Response>) | undefined {
  const fn = globalApi()?.http?.fetch;
  return typeof fn === "function" ? fn : undefined;
}

/** What the page can see of the native runtime (local agent debug section only). */
export function nativeRuntimeDiagnostics(): Record<string, unknown> {
  const win = nativeWindow();
  const keysOf = (v: unknown) => (v && typeof v === "object" ? Object.keys(v as object).sort() : []);
  return {
    nativeRuntimeAvailable: native_runtime_available(),
    frameworkRuntime: Boolean(win?.__NORVANTA_INTERNALS__),
    hasWindow: Boolean(win),
    runtimeFlag: win?.__NORVANTA_RUNTIME__ === true,
    hasGlobalApi: Boolean(win?.__NORVANTA__),
    hasInternals: Boolean(win?.__NORVANTA_INTERNALS__),
    globalApiKeys: keysOf(win?.__NORVANTA__),
    internalsKeys: keysOf(win?.__NORVANTA_INTERNALS__),
    osType: os.type() ?? null,
    location: win ? win.location.href : null,
    dataPlatform: typeof document !== "undefined" ? document.documentElement.getAttribute("data-platform") : null,
    userAgent: typeof navigator !== "undefined" ? navigator.userAgent : null,
    userAgentDataPlatform:
      typeof navigator !== "undefined"
        ? ((navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData?.platform ?? null)
        : null,
  };
}
