// Where a person lands once signed in: onboarding until the service reports it completed, else
// Today or the safe next path they came for.
import { useCallback } from "react";
import { useNavigate } from "react-router";
import { onboardingApi } from "@/api/operations/onboarding";
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";

/** Answer of the onboarding status question: completed, not completed, or no answer. */
export type OnboardingStatusAnswer = boolean | "failed";

export const ONBOARDING_PATH = "/onboarding";
export const TODAY_PATH = "/today";

/** True when the target depends on the onboarding status (no next path, or one into onboarding). */
export function needsOnboardingStatus(nextPath: string | undefined): boolean {
  return nextPath === undefined || nextPath.startsWith(ONBOARDING_PATH);
}

/** The target after sign-in for a safe next path (or none) and the onboarding status, if asked. */
export function afterSignInTarget(nextPath: string | undefined, status: OnboardingStatusAnswer | undefined): string {
  if (nextPath === undefined) return status === false ? ONBOARDING_PATH : TODAY_PATH;
  if (!nextPath.startsWith(ONBOARDING_PATH)) return nextPath;
  return status === true ? TODAY_PATH : nextPath;
}

async function askOnboardingStatus(): Promise<OnboardingStatusAnswer> {
  try {
    const reply = await onboardingApi.getStatus();
    return reply?.onboarding_completed === true;
  } catch (err) {
    console.error("Failed to load onboarding status:", err);
    return "failed";
  }
}

export async function resolveAfterSignInTarget(
  nextPath: string | undefined,
  ask: () => Promise<OnboardingStatusAnswer> = askOnboardingStatus,
): Promise<string> {
  const next = normalizeSafeReturnPath(nextPath);
  const status = needsOnboardingStatus(next) ? await ask() : undefined;
  return afterSignInTarget(next, status);
}

/** `routeAfterSignIn`: replaces the current history entry inside the loaded interface. */
export function useRouteAfterSignIn(): (nextPath?: string) => Promise<void> {
  const navigate = useNavigate();
  return useCallback(
    async (nextPath?: string) => {
      navigate(await resolveAfterSignInTarget(nextPath), { replace: true });
    },
    [navigate],
  );
}
