// The states of the e-mail verification page. Messages are `VerifyEmailPage` keys, or the
// service's own message as text.

export type VerifyMessage = { key: string } | { text: string };

export type VerifyState =
  | { phase: "loading" }
  | { phase: "success"; message: VerifyMessage; email?: string }
  | { phase: "error"; message: VerifyMessage };

export type Outcome<T> = { ok: true; value: T } | { ok: false; error: unknown };

export function initialVerifyState(token: string | null): VerifyState {
  return token ? { phase: "loading" } : { phase: "error", message: { key: "invalidLink" } };
}

const FAILURE_KEYS: Record<string, string> = {
  token_expired: "expiredLink",
  token_already_used: "alreadyUsed",
  invalid_token: "invalidLink",
};

export function afterVerification(outcome: Outcome<{ ok?: unknown; email?: unknown } | null | undefined>): VerifyState {
  if (outcome.ok) {
    if (outcome.value?.ok === true) {
      const email = typeof outcome.value.email === "string" && outcome.value.email ? outcome.value.email : undefined;
      return { phase: "success", message: { key: "successMessage" }, email };
    }
    return { phase: "error", message: { key: "genericFailure" } };
  }
  const err = outcome.error;
  const message = err instanceof Error && typeof err.message === "string" ? err.message : "";
  if (Object.prototype.hasOwnProperty.call(FAILURE_KEYS, message))
    return { phase: "error", message: { key: FAILURE_KEYS[message] } };
  return { phase: "error", message: message ? { text: message } : { key: "genericFailure" } };
}
