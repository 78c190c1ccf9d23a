// The result of an Apple or Google attempt as it comes back in the address, and the pages a failure
// is reported on.
import { normalizeSafeReturnPath } from "@/app/safeReturnPath";

export const APPLE_PROVIDER = "apple";
export const GOOGLE_PROVIDER = "google";
export type ThirdPartyAuthProvider = typeof APPLE_PROVIDER | typeof GOOGLE_PROVIDER;

export function isThirdPartyAuthProvider(value: unknown): value is ThirdPartyAuthProvider {
  return value === APPLE_PROVIDER || value === GOOGLE_PROVIDER;
}

export interface ThirdPartyAuthErrorResult {
  provider: ThirdPartyAuthProvider;
  error: string;
}

/** The failed attempt named by `thirdPartyAuthProvider` and a non-empty `thirdPartyAuthError`. */
export function getThirdPartyAuthError(params: URLSearchParams): ThirdPartyAuthErrorResult | undefined {
  const provider = params.get("thirdPartyAuthProvider");
  const error = params.get("thirdPartyAuthError")?.trim() ?? "";
  if (!isThirdPartyAuthProvider(provider) || !error) return undefined;
  return { provider, error };
}

const ERROR_KEYS: Record<string, string> = {
  cancelled: "errors.cancelled",
  provider_not_configured: "errors.providerNotConfigured",
  invite_required: "errors.inviteRequired",
  invalid_invite_code: "errors.invalidInviteCode",
  email_missing: "errors.emailMissing",
  email_conflict: "errors.emailConflict",
  account_conflict: "errors.accountConflict",
  account_unavailable: "errors.accountUnavailable",
  account_locked: "errors.accountLocked",
  user_not_active: "errors.accountUnavailable",
  session_invalid: "errors.sessionInvalid",
  failed: "errors.failed",
};

/** The `ThirdPartyAuth` message key of an error code; unknown codes read as "failed". */
export function getThirdPartyAuthErrorMessageKey(code: string): string {
  return Object.prototype.hasOwnProperty.call(ERROR_KEYS, code) ? ERROR_KEYS[code] : "errors.failed";
}

export function getThirdPartyAuthProviderMessageKey(provider: string): string {
  return provider === GOOGLE_PROVIDER ? "providers.google" : "providers.apple";
}

function withNext(page: string, nextPath: string | undefined | null): string {
  const next = normalizeSafeReturnPath(nextPath);
  return next ? `${page}?next=${encodeURIComponent(next)}` : page;
}

export function buildLoginFailurePath(nextPath?: string | null): string {
  return withNext("/login", nextPath);
}

export function buildRegisterFailurePath(nextPath?: string | null): string {
  return withNext("/register", nextPath);
}
