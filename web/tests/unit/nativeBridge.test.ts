import { afterEach, describe, expect, it, vi } from "vitest";
import { getNativeBridgeErrorCode } from "@/native/errorCode";
import {
  desktop_platform,
  desktopNativeLayersPlatform,
  getClientPlatformHeader,
  mobile_platform,
  native_runtime_available,
} from "@/native/bridge";
import { runtimeFetch } from "@/api/runtimeFetch";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";
import { jsonResponse, stubFetch } from "./helpers/stubFetch";

afterEach(() => {
  removeNativeRuntime();
  vi.unstubAllGlobals();
});

describe("getNativeBridgeErrorCode", () => {
  it.each([
    ["[unsupported_platform] Sign in is not available here", "unsupported_platform"],
    ["[Calendar-Denied]", "calendar-denied"],
    ["Cancelled", "cancelled"],
    ["  agentd_not_running  ", "agentd_not_running"],
    ["agentd_connect_failed: Connection refused (os error 111)", "failed"],
    ["", "failed"],
    [{ code: "denied", message: "User denied access" }, "denied"],
    [{ code: "[permission] x", message: "m" }, "permission"],
    [{ code: "not a code", message: "m" }, "failed"],
    [new Error("[timeout] took too long"), "timeout"],
    [new Error("plain words here"), "failed"],
    [42, "failed"],
    [null, "failed"],
  ])("%j -> %s", (input, expected) => {
    expect(getNativeBridgeErrorCode(input)).toBe(expected);
  });
});

describe("platform words", () => {
  it("answers neutrally in a plain browser", async () => {
    expect(native_runtime_available()).toBe(false);
    expect(desktop_platform()).toBeUndefined();
    expect(mobile_platform()).toBeUndefined();
    await expect(getClientPlatformHeader()).resolves.toBeUndefined();
  });

  it.each([
    ["macos", "macos", undefined, "desktop", "macos"],
    ["windows", "windows", undefined, "desktop", undefined],
    ["linux", undefined, undefined, "desktop", "linux"],
    ["ios", undefined, "ios", "ios", undefined],
    ["android", undefined, "android", "android", undefined],
    ["haiku", undefined, undefined, undefined, undefined],
  ])(
    "%s: desktop %s, mobile %s, header %s, native desktop layers %s",
    async (platform, desktop, mobile, header, layers) => {
      installNativeRuntime({ platform });
      expect(native_runtime_available()).toBe(true);
      expect(desktop_platform()).toBe(desktop);
      expect(mobile_platform()).toBe(mobile);
      await expect(getClientPlatformHeader()).resolves.toBe(header);
      expect(desktopNativeLayersPlatform()).toBe(layers);
    },
  );
});

describe("runtimeFetch", () => {
  const url = "http://127.0.0.1:5066/api/v1/tasks";

  it("uses the page's fetch outside the shell and for non-http URLs inside it", async () => {
    const { fn } = stubFetch(() => jsonResponse({ via: "browser" }));
    await runtimeFetch(url);
    const httpFetch = vi.fn();
    installNativeRuntime({ httpFetch });
    await runtimeFetch("blob:http://127.0.0.1/abc");
    expect(fn).toHaveBeenCalledTimes(2);
    expect(httpFetch).not.toHaveBeenCalled();
  });

  it("uses the native module inside the shell, whatever the letter case of the scheme", async () => {
    const { fn } = stubFetch(() => jsonResponse({}));
    const httpFetch = vi.fn(async () => jsonResponse({ via: "native" }));
    installNativeRuntime({ httpFetch });
    const res = await runtimeFetch("HTTPS://api.example.test/x", { method: "POST" });
    expect(await res.json()).toEqual({ via: "native" });
    expect(fn).not.toHaveBeenCalled();
  });

  it.each([
    ["the module is missing", null],
    [
      "the module says the request never left",
      async () =>
        Promise.reject(
          Object.assign(new TypeError(`url not allowed on the configured scope: ${url}`), { sent: false }),
        ),
    ],
  ])("falls back to the page's fetch when %s", async (_n, httpFetch) => {
    const { fn } = stubFetch(() => jsonResponse({ via: "browser" }));
    installNativeRuntime({ httpFetch: httpFetch as never });
    const res = await runtimeFetch(url, { method: "POST", body: "{}" });
    expect(await res.json()).toEqual({ via: "browser" });
    expect(fn).toHaveBeenCalledTimes(1);
  });

  it("never sends a write twice when the module refused a redirect after sending it", async () => {
    // A POST answered by a 303 to an address outside the scope: refused in the same words as an
    // address outside the scope, but it reached the service.
    const { fn } = stubFetch(() => jsonResponse({}));
    const failure = new TypeError("url not allowed on the configured scope: http://127.0.0.1:5067/outside");
    installNativeRuntime({ httpFetch: async () => Promise.reject(failure) });
    await expect(runtimeFetch(url, { method: "POST", body: "{}" })).rejects.toBe(failure);
    expect(fn).not.toHaveBeenCalled();
  });

  it.each(["POST", "GET"])("never sends a %s twice when the native send failed", async (method) => {
    const { fn } = stubFetch(() => jsonResponse({}));
    const failure = new Error("connection reset");
    installNativeRuntime({ httpFetch: async () => Promise.reject(failure) });
    await expect(runtimeFetch(url, { method })).rejects.toBe(failure);
    expect(fn).not.toHaveBeenCalled();
  });
});
