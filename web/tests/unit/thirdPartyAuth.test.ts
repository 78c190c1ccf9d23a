import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  DESKTOP_AUTH_FLOW_TTL_MS,
  PENDING_DESKTOP_AUTH_STORAGE_KEY,
  appendThirdPartyAuthError,
  buildThirdPartyAuthStartHref,
  createPendingDesktopAuthFlow,
  getPendingDesktopAuthFlow,
  getThirdPartyAuthError,
  getThirdPartyAuthErrorMessageKey,
  getThirdPartyAuthProviderMessageKey,
  handleDesktopAuthCallbackUrl,
  startAppleLogin,
  startGoogleLogin,
} from "@/components/third-party-auth";
import { codeChallengeOf } from "@/components/third-party-auth/randomValues";
import { pageNavigation } from "@/components/third-party-auth/navigation";
import { handleDeepLinkUrl } from "@/components/third-party-auth/DesktopAuthDeepLinkListener";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";

const API = "http://127.0.0.1:5066";

let replaced: string[];
let opened: string[];
beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  replaced = [];
  opened = [];
  vi.spyOn(pageNavigation, "replace").mockImplementation((p) => void replaced.push(p));
  vi.spyOn(pageNavigation, "open").mockImplementation((p) => void opened.push(p));
});
afterEach(() => removeNativeRuntime());

describe("error codes", () => {
  it.each([
    ["cancelled", "errors.cancelled"],
    ["provider_not_configured", "errors.providerNotConfigured"],
    ["invite_required", "errors.inviteRequired"],
    ["invalid_invite_code", "errors.invalidInviteCode"],
    ["email_missing", "errors.emailMissing"],
    ["email_conflict", "errors.emailConflict"],
    ["account_conflict", "errors.accountConflict"],
    ["account_unavailable", "errors.accountUnavailable"],
    ["account_locked", "errors.accountLocked"],
    ["user_not_active", "errors.accountUnavailable"],
    ["session_invalid", "errors.sessionInvalid"],
    ["failed", "errors.failed"],
    ["something_new", "errors.failed"],
    ["toString", "errors.failed"],
    ["", "errors.failed"],
  ])("%s -> %s", (code, key) => expect(getThirdPartyAuthErrorMessageKey(code)).toBe(key));

  it("names the provider and reads the error keys of a query", () => {
    expect(getThirdPartyAuthProviderMessageKey("google")).toBe("providers.google");
    expect(getThirdPartyAuthProviderMessageKey("other")).toBe("providers.apple");
    expect(
      getThirdPartyAuthError(new URLSearchParams("thirdPartyAuthProvider=google&thirdPartyAuthError=%20cancelled ")),
    ).toEqual({
      provider: "google",
      error: "cancelled",
    });
    expect(
      getThirdPartyAuthError(new URLSearchParams("thirdPartyAuthProvider=github&thirdPartyAuthError=x")),
    ).toBeUndefined();
    expect(
      getThirdPartyAuthError(new URLSearchParams("thirdPartyAuthProvider=apple&thirdPartyAuthError=%20")),
    ).toBeUndefined();
  });

  it("sets the error keys on a failure path, replacing old ones and keeping the rest", () => {
    expect(appendThirdPartyAuthError("/onboarding?step=1&thirdPartyAuthError=old#top", "apple", "cancelled")).toBe(
      "/onboarding?step=1&thirdPartyAuthError=cancelled&thirdPartyAuthProvider=apple#top",
    );
    expect(appendThirdPartyAuthError("//evil.example", "google", "failed")).toBe(
      "/login?thirdPartyAuthProvider=google&thirdPartyAuthError=failed",
    );
  });

  it("builds the web start address with its keys in order", () => {
    expect(buildThirdPartyAuthStartHref(API, "apple", { nextPath: "/today", inviteCode: "  " })).toBe(
      `${API}/api/v1/auth/apple/start?next=%2Ftoday&failure_path=%2Flogin`,
    );
  });
});

describe("pending desktop flows", () => {
  it.each([
    [0, true],
    [DESKTOP_AUTH_FLOW_TTL_MS, true],
    [DESKTOP_AUTH_FLOW_TTL_MS + 1, false],
  ])("a flow %i ms old is kept: %s", async (age, kept) => {
    const created = 1_000_000;
    const { desktopFlowId } = await createPendingDesktopAuthFlow("google", { nextPath: "/today" }, created);
    expect(Boolean(getPendingDesktopAuthFlow(desktopFlowId, created + age))).toBe(kept);
    // A read writes the pruned store back.
    expect(desktopFlowId in JSON.parse(localStorage.getItem(PENDING_DESKTOP_AUTH_STORAGE_KEY)!)).toBe(kept);
  });

  it("stores the verifier whose challenge the start carries", async () => {
    const { desktopFlowId, desktopCodeChallenge } = await createPendingDesktopAuthFlow("apple", {
      failurePath: "javascript:x",
    });
    expect(desktopFlowId).toMatch(/^[0-9a-f]{32}$/);
    expect(desktopCodeChallenge).toMatch(/^[A-Za-z0-9_-]{43}$/);
    const flow = getPendingDesktopAuthFlow(` ${desktopFlowId} `)!;
    expect(flow.codeVerifier).toMatch(/^[0-9a-f]{64}$/);
    expect(flow.failurePath).toBe("/login");
    expect(await codeChallengeOf(flow.codeVerifier)).toBe(desktopCodeChallenge);
  });

  it("computes the challenge of RFC 7636 over the verifier text", async () => {
    expect(await codeChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")).toBe(
      "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
    );
  });

  it("reads an unusable store as empty", () => {
    for (const text of ["not json", "[1,2]", "null", "7"]) {
      localStorage.setItem(PENDING_DESKTOP_AUTH_STORAGE_KEY, text);
      expect(getPendingDesktopAuthFlow("abc")).toBeUndefined();
    }
  });
});

describe("desktop callback", () => {
  const base = "norvanta://auth/desktop/callback";

  it("sends a granted callback to the completion page and keeps the flow", async () => {
    const { desktopFlowId } = await createPendingDesktopAuthFlow("google", {
      nextPath: "/today",
      failurePath: "/login?next=%2Ftoday",
    });
    expect(handleDesktopAuthCallbackUrl(`${base}?desktop_flow_id=${desktopFlowId}&desktop_grant=g1`)).toBe(true);
    expect(replaced).toEqual([
      `/auth/complete?next=%2Ftoday&desktop_grant=g1&desktop_flow_id=${desktopFlowId}&thirdPartyAuthProvider=google&failure_path=%2Flogin%3Fnext%3D%252Ftoday`,
    ]);
    expect(getPendingDesktopAuthFlow(desktopFlowId)).toBeDefined();
  });

  it.each([
    ["thirdPartyAuthError=email_conflict", "email_conflict"],
    ["", "failed"],
  ])("a callback with %j lands on the failure path with %s and drops the flow", async (extra, code) => {
    const { desktopFlowId } = await createPendingDesktopAuthFlow("apple", { failurePath: "/register" });
    handleDesktopAuthCallbackUrl(`${base}?desktop_flow_id=${desktopFlowId}&${extra}`);
    expect(replaced).toEqual([`/register?thirdPartyAuthProvider=apple&thirdPartyAuthError=${code}`]);
    expect(getPendingDesktopAuthFlow(desktopFlowId)).toBeUndefined();
  });

  it("an unknown flow without a provider goes to sign-in", () => {
    expect(handleDesktopAuthCallbackUrl(`${base}?desktop_flow_id=nope&desktop_grant=g&next=%2Ftasks`)).toBe(true);
    expect(replaced).toEqual(["/login?next=%2Ftasks"]);
  });

  it.each([
    "norvanta://task/42",
    `${base}?desktop_grant=g`,
    "not a url",
    "https://example.com/auth/desktop/callback?desktop_flow_id=x",
  ])("%s changes nothing", (url) => {
    expect(handleDesktopAuthCallbackUrl(url)).toBe(false);
    expect(replaced).toEqual([]);
  });

  it("a link delivered twice within ten minutes is handled once, and again after that", () => {
    vi.useFakeTimers({ now: 5_000_000, toFake: ["Date"] });
    try {
      const url = `${base}?desktop_flow_id=f1&thirdPartyAuthProvider=google&thirdPartyAuthError=cancelled`;
      handleDeepLinkUrl(url);
      handleDeepLinkUrl(` ${url}\n`);
      expect(replaced).toHaveLength(1);
      vi.setSystemTime(5_000_000 + DESKTOP_AUTH_FLOW_TTL_MS + 1);
      handleDeepLinkUrl(url);
      expect(replaced).toHaveLength(2);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("starting an attempt", () => {
  it("Google on the desktop opens the system browser with the desktop start address", async () => {
    const { invoke } = installNativeRuntime({ platform: "linux" });
    await startGoogleLogin({ nextPath: "/today", failurePath: "/login?next=%2Ftoday" });
    expect(invoke).toHaveBeenCalledTimes(1);
    const [cmd, args] = invoke.mock.calls[0];
    expect(cmd).toBe("plugin:opener|open_url");
    const url = new URL((args as { url: string }).url);
    expect(`${url.origin}${url.pathname}`).toBe(`${API}/api/v1/auth/google/desktop/start`);
    expect([...url.searchParams.keys()]).toEqual(["next", "failure_path", "desktop_flow_id", "desktop_code_challenge"]);
    expect(url.searchParams.get("next")).toBe("/today");
    expect(url.searchParams.get("failure_path")).toBe("/login?next=%2Ftoday");
    expect(url.searchParams.get("desktop_flow_id")).toMatch(/^[0-9a-f]{32}$/);
    expect(url.searchParams.get("desktop_code_challenge")).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(getPendingDesktopAuthFlow(url.searchParams.get("desktop_flow_id"))).toMatchObject({
      provider: "google",
      nextPath: "/today",
    });
    expect(opened).toEqual([]);
  });

  it("a cancelled Apple session drops the flow and reports the code on the failure path", async () => {
    const { invoke } = installNativeRuntime({
      platform: "linux",
      invoke: async () => {
        throw "cancelled";
      },
    });
    await startAppleLogin({ failurePath: "/onboarding?step=1" });
    expect(invoke.mock.calls[0][0]).toBe("desktop_auth_sign_in_with_apple");
    const { startUrl, callbackScheme } = (
      invoke.mock.calls[0][1] as { payload: { startUrl: string; callbackScheme: string } }
    ).payload;
    expect(callbackScheme).toBe("norvanta");
    expect(startUrl).toContain(
      "/api/v1/auth/apple/desktop/start?failure_path=%2Fonboarding%3Fstep%3D1&desktop_flow_id=",
    );
    expect(opened).toEqual(["/onboarding?step=1&thirdPartyAuthProvider=apple&thirdPartyAuthError=cancelled"]);
    expect(JSON.parse(localStorage.getItem(PENDING_DESKTOP_AUTH_STORAGE_KEY)!)).toEqual({});
  });

  it("the Apple session's callback is handled at once", async () => {
    installNativeRuntime({
      platform: "linux",
      invoke: async (_cmd, args) => {
        const start = new URL((args as { payload: { startUrl: string } }).payload.startUrl);
        return `norvanta://auth/desktop/callback?desktop_flow_id=${start.searchParams.get("desktop_flow_id")}&desktop_grant=g&thirdPartyAuthProvider=apple`;
      },
    });
    await startAppleLogin({ nextPath: "/tasks" });
    expect(replaced).toHaveLength(1);
    expect(replaced[0]).toMatch(
      /^\/auth\/complete\?next=%2Ftasks&desktop_grant=g&desktop_flow_id=[0-9a-f]{32}&thirdPartyAuthProvider=apple&failure_path=%2Flogin$/,
    );
  });

  it("in a plain browser the page loads the service's web start", async () => {
    await startGoogleLogin({ nextPath: "/today" });
    expect(opened).toEqual([`${API}/api/v1/auth/google/start?next=%2Ftoday&failure_path=%2Flogin`]);
  });
});
