// Addresses of an Apple or Google attempt: the service's start addresses, the completion page and
// a failure path carrying the two error keys.
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";
import { ERROR_KEY, PROVIDER_KEY, type ThirdPartyAuthProvider } from "./providers";

export const THIRD_PARTY_AUTH_DESKTOP_CALLBACK_URI = "norvanta://auth/desktop/callback";
export const THIRD_PARTY_AUTH_COMPLETE_PATH = "/auth/complete";
export const DEFAULT_FAILURE_PATH = "/login";

export interface ThirdPartyStartOptions {
  nextPath?: string | null;
  failurePath?: string | null;
  inviteCode?: string | null;
}

export function buildThirdPartyNativeExchangePath(provider: ThirdPartyAuthProvider): string {
  return `/api/v1/auth/${provider}/native/exchange`;
}

function startUrl(apiBase: string, path: string, options: ThirdPartyStartOptions): URL {
  const url = new URL(`${apiBase.replace(/\/+$/, "")}${path}`);
  const next = normalizeSafeReturnPath(options.nextPath);
  if (next) url.searchParams.append("next", next);
  url.searchParams.append("failure_path", normalizeSafeReturnPath(options.failurePath) ?? DEFAULT_FAILURE_PATH);
  const invite = options.inviteCode?.trim();
  if (invite) url.searchParams.append("invite_code", invite);
  return url;
}

export function buildThirdPartyAuthStartHref(
  apiBase: string,
  provider: ThirdPartyAuthProvider,
  options: ThirdPartyStartOptions,
): string {
  return startUrl(apiBase, `/api/v1/auth/${provider}/start`, options).toString();
}

export function buildThirdPartyDesktopAuthStartHref(
  apiBase: string,
  provider: ThirdPartyAuthProvider,
  options: ThirdPartyStartOptions & { desktopFlowId?: string; desktopCodeChallenge?: string },
): string {
  const flowId = options.desktopFlowId?.trim();
  const challenge = options.desktopCodeChallenge?.trim();
  if (!flowId || !challenge) throw new Error("desktopFlowId and desktopCodeChallenge are required");
  const url = startUrl(apiBase, `/api/v1/auth/${provider}/desktop/start`, options);
  url.searchParams.append("desktop_flow_id", flowId);
  url.searchParams.append("desktop_code_challenge", challenge);
  return url.toString();
}

/** "/auth/complete", with `next` when there is a safe next path; further entries follow in order. */
export function buildThirdPartyAuthCompletePath(nextPath?: string | null, extra: [string, string][] = []): string {
  const params = new URLSearchParams();
  const next = normalizeSafeReturnPath(nextPath);
  if (next) params.append("next", next);
  for (const [key, value] of extra) params.append(key, value);
  const query = params.toString();
  return query ? `${THIRD_PARTY_AUTH_COMPLETE_PATH}?${query}` : THIRD_PARTY_AUTH_COMPLETE_PATH;
}

/** The safe path (else "/login") with the provider and the error code set; other keys and the fragment stay. */
export function appendThirdPartyAuthError(path: string | null | undefined, provider: string, code: string): string {
  const url = new URL(normalizeSafeReturnPath(path) ?? DEFAULT_FAILURE_PATH, "https://app.invalid");
  url.searchParams.set(PROVIDER_KEY, provider);
  url.searchParams.set(ERROR_KEY, code);
  return `${url.pathname}${url.search}${url.hash}`;
}
