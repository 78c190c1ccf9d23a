// Redeems the one-time grant of a desktop attempt with the flow's verifier, at most once for the
// life of the page, then routes on.
import { useEffect, useRef } from "react";
import { ApiError } from "@/api/ApiError";
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";
import type { User } from "@/model/types";
import {
  ERROR_KEY,
  PROVIDER_KEY,
  buildLoginFailurePath,
  clearPendingDesktopAuthFlow,
  getPendingDesktopAuthFlow,
  isThirdPartyAuthProvider,
} from "@/components/third-party-auth";

export interface CompletionDeps {
  search: string;
  user: User | undefined;
  loading: boolean;
  completeDesktopAuth: (grant: string, codeVerifier: string) => Promise<void>;
  routeAfterSignIn: (nextPath?: string) => Promise<void>;
  replacePage: (path: string) => void;
}

/** The failure path with the provider and error code set (keys replaced, others kept). */
function withError(path: string, provider: string, code: string): string {
  const url = new URL(path, "https://app.invalid");
  url.searchParams.set(PROVIDER_KEY, provider);
  url.searchParams.set(ERROR_KEY, code);
  return `${url.pathname}${url.search}${url.hash}`;
}

function redemptionFailureCode(error: unknown): string {
  if (error instanceof ApiError) {
    const detail = (error.body as { detail?: unknown } | undefined)?.detail;
    if (typeof detail === "string" && detail.trim()) return detail;
  }
  return "session_invalid";
}

export function useDesktopAuthCompletion(deps: CompletionDeps): void {
  const inProgress = useRef<string | undefined>(undefined);
  const redeemed = useRef(new Set<string>());
  // A routing already under way is not started again by the re-render the new session causes.
  const routing = useRef(false);
  const latest = useRef(deps);
  latest.current = deps;
  const { search, user, loading } = deps;

  useEffect(() => {
    if (loading) return;
    const { completeDesktopAuth, replacePage } = latest.current;
    const routeAfterSignIn = (next: string | undefined) => {
      if (routing.current) return;
      routing.current = true;
      void latest.current.routeAfterSignIn(next).finally(() => {
        routing.current = false;
      });
    };
    const query = new URLSearchParams(search);
    const nextPath = normalizeSafeReturnPath(query.get("next"));
    const grant = (query.get("desktop_grant") ?? "").trim();
    const flowId = (query.get("desktop_flow_id") ?? "").trim();

    if (!grant || !flowId) {
      if (user) routeAfterSignIn(nextPath);
      else replacePage(buildLoginFailurePath(nextPath));
      return;
    }
    if (redeemed.current.has(flowId)) {
      routeAfterSignIn(nextPath);
      return;
    }
    if (inProgress.current === flowId) return;

    const flow = getPendingDesktopAuthFlow(flowId);
    const queryProvider = query.get(PROVIDER_KEY);
    const provider = isThirdPartyAuthProvider(queryProvider) ? queryProvider : flow?.provider;
    const failurePath =
      normalizeSafeReturnPath(query.get("failure_path")) ?? flow?.failurePath ?? buildLoginFailurePath(nextPath);
    if (!flow || !provider) {
      if (user) {
        redeemed.current.add(flowId);
        routeAfterSignIn(nextPath);
      } else {
        clearPendingDesktopAuthFlow(flowId);
        replacePage(buildLoginFailurePath(nextPath));
      }
      return;
    }

    inProgress.current = flowId;
    completeDesktopAuth(grant, flow.codeVerifier)
      .then(
        () => {
          redeemed.current.add(flowId);
          clearPendingDesktopAuthFlow(flowId);
          routeAfterSignIn(nextPath);
        },
        (err) => {
          console.error("Failed to complete desktop sign-in:", err);
          if (inProgress.current === flowId) inProgress.current = undefined;
          clearPendingDesktopAuthFlow(flowId);
          replacePage(withError(failurePath, provider, redemptionFailureCode(err)));
        },
      )
      .finally(() => {
        if (inProgress.current === flowId) inProgress.current = undefined;
      });
  }, [search, user, loading]);
}
