// Where a person lands once signed in: onboarding until the service reports it completed, else
// Today or the safe next path they came for.
import { useCallback } from "react";
import { useNavigate } from "react-router";
import { onboardingApi } from "@/api/operations/onboarding";
import { normalizeSafeReturnPath } from "@/app/safeReturnPath";

export async function resolveAfterSignInTarget(
  nextPath: string | undefined,
  ask: () => Promise<boolean> = async () => (await onboardingApi.getStatus())?.onboarding_completed === true,
): Promise<string> {
  const next = normalizeSafeReturnPath(nextPath);
  if (next && !next.startsWith("/onboarding")) return next;
  try {
    const completed = await ask();
    if (next) return completed ? "/today" : next;
    return completed ? "/today" : "/onboarding";
  } catch (err) {
    console.error("Failed to load onboarding status:", err);
    return next ?? "/today";
  }
}

export function useRouteAfterSignIn(): (nextPath?: string) => Promise<void> {
  const navigate = useNavigate();
  return useCallback(async (nextPath?: string) => navigate(await resolveAfterSignInTarget(nextPath), { replace: true }), [navigate]);
}
