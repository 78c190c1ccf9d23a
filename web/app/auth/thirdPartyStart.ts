// Starting an Apple or Google attempt from the signed-out pages. In an ordinary browser the page
// navigates to the service's start address, which comes back to the next path or to the failure
// path with the two error keys. Inside the desktop program the attempt needs the external
// browser flow; until that flow is available here, the attempt ends on the failure path with
// "provider_not_configured" rather than leaving the program's own pages.
import { API_BASE_URL } from "@/api/config";
import { native_runtime_available } from "@/native/bridge";
import { normalizeSafeReturnPath } from "@/app/safeReturnPath";
import { APPLE_PROVIDER, GOOGLE_PROVIDER, type ThirdPartyAuthProvider } from "./thirdPartyAuthQuery";

export interface ThirdPartyStartOptions {
  nextPath?: string;
  failurePath?: string;
  inviteCode?: string;
}

/** The service's web start address with `next`, `failure_path` and `invite_code`, in this order. */
export function buildThirdPartyAuthStartHref(apiBase: string, provider: ThirdPartyAuthProvider, options: ThirdPartyStartOptions): string {
  const url = new URL(`${apiBase.replace(/\/+$/, "")}/api/v1/auth/${provider}/start`);
  const next = normalizeSafeReturnPath(options.nextPath);
  if (next) url.searchParams.set("next", next);
  url.searchParams.set("failure_path", normalizeSafeReturnPath(options.failurePath) ?? "/login");
  const invite = options.inviteCode?.trim();
  if (invite) url.searchParams.set("invite_code", invite);
  return url.toString();
}

/** The safe path (else "/login") with the provider and error code set, other keys and fragment kept. */
export function appendThirdPartyAuthError(path: string | undefined, provider: ThirdPartyAuthProvider, code: string): string {
  const url = new URL(normalizeSafeReturnPath(path) ?? "/login", "http://local.invalid");
  url.searchParams.set("thirdPartyAuthProvider", provider);
  url.searchParams.set("thirdPartyAuthError", code);
  return `${url.pathname}${url.search}${url.hash}`;
}

function start(provider: ThirdPartyAuthProvider, options: ThirdPartyStartOptions): void {
  if (native_runtime_available()) {
    window.location.assign(appendThirdPartyAuthError(options.failurePath, provider, "provider_not_configured"));
    return;
  }
  window.location.assign(buildThirdPartyAuthStartHref(API_BASE_URL, provider, options));
}

export function startAppleLogin(options: ThirdPartyStartOptions = {}): void {
  start(APPLE_PROVIDER, options);
}

export function startGoogleLogin(options: ThirdPartyStartOptions = {}): void {
  start(GOOGLE_PROVIDER, options);
}
