// Starting an Apple or Google attempt: the phone's native sign-in, else the system browser with a
// desktop flow that comes back as a deep link, else a plain page load of the service's start.
import { API_BASE_URL } from "@/api/config";
import { ApiError } from "@/api/ApiError";
import { authApi } from "@/api/operations/auth";
import { getNativeBridgeErrorCode } from "@/native/errorCode";
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";
import { APPLE_PROVIDER, GOOGLE_PROVIDER, type ThirdPartyAuthProvider } from "./providers";
import { clearPendingDesktopAuthFlow, createPendingDesktopAuthFlow } from "./pendingFlows";
import { handleDesktopAuthCallbackUrl } from "./desktopCallback";
import { pageNavigation } from "./navigation";
import { randomHex } from "./randomValues";
import {
  getDesktopAuthErrorCode,
  getExternalBrowserAuthPlatform,
  getNativeAuthPlatform,
  openDesktopAuthInSystemBrowser,
  signInWithNativeApple,
  signInWithNativeGoogle,
  startMacOsAppleDesktopAuthSession,
  usesDesktopAppleSession,
} from "./nativeAuth";
import {
  DEFAULT_FAILURE_PATH,
  appendThirdPartyAuthError,
  buildThirdPartyAuthCompletePath,
  buildThirdPartyAuthStartHref,
  buildThirdPartyDesktopAuthStartHref,
  type ThirdPartyStartOptions,
} from "./urls";

/** What a path did with the attempt: took it (the start ends) or passed it on. */
type PathOutcome = "took" | "passed" | "stop";

function failureCodeOf(error: unknown): string {
  if (error instanceof ApiError) {
    const detail = (error.body as { detail?: unknown } | undefined)?.detail;
    if (typeof detail === "string" && detail.trim()) return detail;
  }
  return getNativeBridgeErrorCode(error);
}

async function tryNativeMobile(
  provider: ThirdPartyAuthProvider,
  options: ThirdPartyStartOptions,
): Promise<PathOutcome> {
  const platform = getNativeAuthPlatform();
  const takes = provider === APPLE_PROVIDER ? platform === "ios" : platform === "android" || platform === "ios";
  if (!takes) return "passed";
  let providers: Awaited<ReturnType<typeof authApi.getNativeAuthProviders>>;
  try {
    providers = await authApi.getNativeAuthProviders();
  } catch (err) {
    console.error("Failed to load native sign-in providers:", err);
    return "stop";
  }
  const failurePath = normalizeSafeReturnPath(options.failurePath) ?? DEFAULT_FAILURE_PATH;
  const inviteCode = options.inviteCode?.trim() || undefined;
  const nonce = randomHex(32);
  try {
    if (provider === APPLE_PROVIDER) {
      if (!providers.apple.enabled) throw new Error("provider_not_configured");
      const result = await signInWithNativeApple(nonce);
      await authApi.exchangeNativeApple({
        idToken: result.idToken,
        nonce,
        inviteCode,
        authorizationCode: result.authorizationCode ?? undefined,
        firstName: result.firstName ?? undefined,
        lastName: result.lastName ?? undefined,
        email: result.email ?? undefined,
      });
    } else {
      const serverClientId = providers.google.serverClientId?.trim() ?? "";
      if (!providers.google.enabled || !serverClientId) return "passed";
      const result = await signInWithNativeGoogle(serverClientId, nonce);
      await authApi.exchangeNativeGoogle({ idToken: result.idToken, nonce, inviteCode });
    }
  } catch (err) {
    pageNavigation.open(appendThirdPartyAuthError(failurePath, provider, failureCodeOf(err)));
    return "took";
  }
  pageNavigation.open(buildThirdPartyAuthCompletePath(options.nextPath));
  return "took";
}

async function tryExternalBrowser(
  provider: ThirdPartyAuthProvider,
  options: ThirdPartyStartOptions,
): Promise<PathOutcome> {
  const platform = getExternalBrowserAuthPlatform();
  if (!platform) return "passed";
  const failurePath = normalizeSafeReturnPath(options.failurePath) ?? DEFAULT_FAILURE_PATH;
  const nextPath = normalizeSafeReturnPath(options.nextPath);
  const inviteCode = options.inviteCode?.trim() || undefined;
  let flow: { desktopFlowId: string; desktopCodeChallenge: string };
  try {
    flow = await createPendingDesktopAuthFlow(provider, { nextPath, failurePath });
  } catch (err) {
    console.error("Failed to store the desktop sign-in flow:", err);
    return "stop";
  }
  const startUrl = buildThirdPartyDesktopAuthStartHref(API_BASE_URL, provider, {
    nextPath,
    failurePath,
    inviteCode,
    ...flow,
  });
  try {
    if (provider === APPLE_PROVIDER && usesDesktopAppleSession(platform)) {
      const callbackUrl = await startMacOsAppleDesktopAuthSession(startUrl);
      if (!handleDesktopAuthCallbackUrl(String(callbackUrl))) throw new Error("failed");
    } else {
      await openDesktopAuthInSystemBrowser(startUrl);
    }
  } catch (err) {
    clearPendingDesktopAuthFlow(flow.desktopFlowId);
    pageNavigation.open(appendThirdPartyAuthError(failurePath, provider, getDesktopAuthErrorCode(err)));
  }
  return "took";
}

async function start(provider: ThirdPartyAuthProvider, options: ThirdPartyStartOptions): Promise<void> {
  const native = await tryNativeMobile(provider, options);
  if (native !== "passed") return;
  const external = await tryExternalBrowser(provider, options);
  if (external !== "passed") return;
  pageNavigation.open(buildThirdPartyAuthStartHref(API_BASE_URL, provider, options));
}

export function startAppleLogin(options: ThirdPartyStartOptions = {}): Promise<void> {
  return start(APPLE_PROVIDER, options);
}

export function startGoogleLogin(options: ThirdPartyStartOptions = {}): Promise<void> {
  return start(GOOGLE_PROVIDER, options);
}
