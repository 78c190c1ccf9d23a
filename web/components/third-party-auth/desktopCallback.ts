// Turns a "norvanta://auth/desktop/callback" address into the next page of the attempt.
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";
import { clearPendingDesktopAuthFlow, getPendingDesktopAuthFlow } from "./pendingFlows";
import { ERROR_KEY, PROVIDER_KEY, isThirdPartyAuthProvider } from "./providers";
import { pageNavigation } from "./navigation";
import {
  DEFAULT_FAILURE_PATH,
  THIRD_PARTY_AUTH_DESKTOP_CALLBACK_URI,
  appendThirdPartyAuthError,
  buildThirdPartyAuthCompletePath,
} from "./urls";

export function isDesktopAuthCallbackUrl(text: string): boolean {
  return text.startsWith(THIRD_PARTY_AUTH_DESKTOP_CALLBACK_URI);
}

/** True when the text is a desktop callback with a flow id and a page load was started. */
export function handleDesktopAuthCallbackUrl(text: string, now: number = Date.now()): boolean {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  if (!isDesktopAuthCallbackUrl(url.href) && !isDesktopAuthCallbackUrl(text)) return false;
  const query = url.searchParams;
  const flowId = (query.get("desktop_flow_id") ?? "").trim();
  if (!flowId) return false;

  const flow = getPendingDesktopAuthFlow(flowId, now);
  const queryProvider = query.get(PROVIDER_KEY);
  const provider = isThirdPartyAuthProvider(queryProvider) ? queryProvider : flow?.provider;
  const nextPath = normalizeSafeReturnPath(query.get("next")) ?? flow?.nextPath ?? undefined;
  const failurePath = normalizeSafeReturnPath(query.get("failure_path")) ?? flow?.failurePath ?? DEFAULT_FAILURE_PATH;
  const error = (query.get(ERROR_KEY) ?? "").trim();
  const grant = (query.get("desktop_grant") ?? "").trim();

  if (!provider) {
    clearPendingDesktopAuthFlow(flowId);
    pageNavigation.replace(nextPath ? `/login?next=${encodeURIComponent(nextPath)}` : "/login");
    return true;
  }
  if (error || !grant) {
    clearPendingDesktopAuthFlow(flowId);
    pageNavigation.replace(appendThirdPartyAuthError(failurePath, provider, error || "failed"));
    return true;
  }
  pageNavigation.replace(
    buildThirdPartyAuthCompletePath(nextPath, [
      ["desktop_grant", grant],
      ["desktop_flow_id", flowId],
      [PROVIDER_KEY, provider],
      ["failure_path", failurePath],
    ]),
  );
  return true;
}
