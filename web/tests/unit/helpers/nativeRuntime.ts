import { vi } from "vitest";
import { resetClientPlatformForTests } from "@/native/bridge";

type W = Window & Record<string, unknown>;

/** Publishes a stand-in of the desktop shell's globals on the window. */
export function installNativeRuntime(
  options: {
    platform?: string;
    invoke?: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
    httpFetch?: ((input: RequestInfo | URL, init?: RequestInit) => Promise<Response>) | null;
    locale?: string | null;
  } = {},
) {
  const platform = options.platform ?? "linux";
  const invoke = vi.fn(options.invoke ?? (async () => null));
  const w = window as unknown as W;
  w.__NORVANTA_RUNTIME__ = true;
  w.__NORVANTA_INTERNALS__ = {
    invoke,
    metadata: { currentWindow: { label: "main" } },
    os: { platform, type: platform },
  };
  w.__NORVANTA__ = {
    core: { invoke },
    event: { listen: async () => () => {} },
    os: { platform: () => platform, type: () => platform, locale: async () => options.locale ?? null },
    ...(options.httpFetch === null ? {} : { http: { fetch: options.httpFetch ?? vi.fn() } }),
  };
  resetClientPlatformForTests();
  return { invoke };
}

export function removeNativeRuntime(): void {
  const w = window as unknown as W;
  delete w.__NORVANTA_RUNTIME__;
  delete w.__NORVANTA_INTERNALS__;
  delete w.__NORVANTA__;
  delete w.__NORVANTA_REDIRECT_TO_LOGIN__;
  resetClientPlatformForTests();
}
