// The two sign-in providers, the result of an attempt as it comes back in the address, and the
// message keys (namespace `ThirdPartyAuth`) of its error codes.
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";

export const APPLE_PROVIDER = "apple";
export const GOOGLE_PROVIDER = "google";
export type ThirdPartyAuthProvider = typeof APPLE_PROVIDER | typeof GOOGLE_PROVIDER;

export function isThirdPartyAuthProvider(value: unknown): value is ThirdPartyAuthProvider {
  return value === APPLE_PROVIDER || value === GOOGLE_PROVIDER;
}

export const PROVIDER_KEY = "thirdPartyAuthProvider";
export const ERROR_KEY = "thirdPartyAuthError";

const ERROR_MESSAGE_KEYS: Record<string, string> = {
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

/** The message key of an error code; any code outside the table reads as a plain failure. */
export function getThirdPartyAuthErrorMessageKey(code: string): string {
  return Object.prototype.hasOwnProperty.call(ERROR_MESSAGE_KEYS, code) ? ERROR_MESSAGE_KEYS[code] : "errors.failed";
}

export function getThirdPartyAuthProviderMessageKey(provider: string): string {
  return provider === GOOGLE_PROVIDER ? "providers.google" : "providers.apple";
}

interface QueryLike {
  get(key: string): string | null;
}

export interface ThirdPartyAuthErrorResult {
  provider: ThirdPartyAuthProvider;
  error: string;
}

/** The failed attempt in the query: a known provider and a non-empty error code. */
export function getThirdPartyAuthError(params: QueryLike): ThirdPartyAuthErrorResult | undefined {
  const provider = params.get(PROVIDER_KEY);
  const error = (params.get(ERROR_KEY) ?? "").trim();
  if (!isThirdPartyAuthProvider(provider) || !error) return undefined;
  return { provider, error };
}

export function readThirdPartyAuthError(
  params: QueryLike,
): { provider: ThirdPartyAuthProvider; errorCode: string } | undefined {
  const found = getThirdPartyAuthError(params);
  return found ? { provider: found.provider, errorCode: found.error } : undefined;
}

function withNext(page: string, nextPath: string | null | undefined): string {
  const next = normalizeSafeReturnPath(nextPath);
  return next ? `${page}?next=${encodeURIComponent(next)}` : page;
}

export function buildLoginFailurePath(nextPath?: string | null): string {
  return withNext("/login", nextPath);
}

export function buildRegisterFailurePath(nextPath?: string | null): string {
  return withNext("/register", nextPath);
}
