// Where the root page sends a visitor, from the raw onboarding status answer.
import { ONBOARDING_PATH, TODAY_PATH } from "@/lib/auth/routeAfterSignIn";

export type RootStatusAnswer = { kind: "reply"; status: number; body: unknown } | { kind: "network_error" };

export function rootTarget(answer: RootStatusAnswer): string {
  if (answer.kind === "network_error") return TODAY_PATH;
  if (answer.status === 401) return ONBOARDING_PATH;
  if (answer.status < 200 || answer.status >= 300) return TODAY_PATH;
  const body = answer.body;
  const completed =
    typeof body === "object" &&
    body !== null &&
    (body as { onboarding_completed?: unknown }).onboarding_completed === true;
  return completed ? TODAY_PATH : ONBOARDING_PATH;
}
