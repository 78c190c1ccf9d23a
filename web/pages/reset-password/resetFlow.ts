// The states of the password reset page and how each answer of the service moves them. Its own
// texts are keys of the "AuthResetPassword" catalog namespace; a text the service sent is kept as
// it came.
import { checkNewPassword, type NewPasswordFailure } from "@/lib/auth/passwordRule";

export const RESET_NAMESPACE = "AuthResetPassword";

export type ResetTextKey =
  | "backToLogin"
  | "invalidLink"
  | "invalidLinkRequestAgain"
  | "expired"
  | "alreadyUsed"
  | "validationFailed"
  | "validatingTitle"
  | "validatingDescription"
  | "formTitle"
  | "account"
  | "newPasswordLabel"
  | "newPasswordPlaceholder"
  | "confirmLabel"
  | "confirmPlaceholder"
  | "submit"
  | "submitting"
  | "footnote"
  | "mismatch"
  | "tooShort"
  | "missingLetter"
  | "missingDigit"
  | "resetFailed"
  | "successTitle"
  | "successDescription"
  | "errorTitle"
  | "requestAgain";

/** A line the page shows: one of its own texts, or the service's words. */
export type ResetNote = { key: ResetTextKey } | { text: string };

const note = (key: ResetTextKey): ResetNote => ({ key });
const serviceText = (text: string, fallback: ResetTextKey): ResetNote => (text ? { text } : note(fallback));

export type ResetPhase = "validating" | "ready" | "submitting" | "success" | "error";

export interface ResetState {
  phase: ResetPhase;
  /** The account the link belongs to, when the service named it. */
  email?: string;
  /** The text of the error view. */
  error?: ResetNote;
  /** The line under the form. */
  inline?: ResetNote;
}

const RULE_TEXTS: Record<NewPasswordFailure, ResetNote> = {
  password_mismatch: note("mismatch"),
  password_too_short: note("tooShort"),
  password_missing_letter: note("missingLetter"),
  password_missing_digit: note("missingDigit"),
};

function messageOf(err: unknown): string {
  return err instanceof Error && typeof err.message === "string" ? err.message : "";
}

/** The state to start in: without a token the link is invalid and nothing is asked. */
export function initialResetState(token: string | null): ResetState {
  return token ? { phase: "validating" } : { phase: "error", error: note("invalidLink") };
}

export type Outcome<T> = { ok: true; value: T } | { ok: false; error: unknown };

export function afterTokenCheck(outcome: Outcome<{ ok?: unknown; email?: unknown } | null | undefined>): ResetState {
  if (outcome.ok) {
    if (outcome.value?.ok === true) {
      const email = typeof outcome.value.email === "string" && outcome.value.email ? outcome.value.email : undefined;
      return { phase: "ready", email };
    }
    return { phase: "error", error: note("invalidLinkRequestAgain") };
  }
  const message = messageOf(outcome.error);
  if (message === "token_expired") return { phase: "error", error: note("expired") };
  if (message === "token_already_used") return { phase: "error", error: note("alreadyUsed") };
  if (message === "invalid_token") return { phase: "error", error: note("invalidLink") };
  return { phase: "error", error: serviceText(message, "validationFailed") };
}

/** The inline error that stops a submission before anything is sent, if any. */
export function submissionProblem(password: string, confirmation: string, token: string | null): ResetNote | undefined {
  const failure = checkNewPassword(password, confirmation);
  if (failure) return RULE_TEXTS[failure];
  if (!token) return note("invalidLink");
  return undefined;
}

/** The state after the reset request answered, from the ready state `before`. */
export function afterReset(before: ResetState, outcome: Outcome<{ ok?: unknown } | null | undefined>): ResetState {
  const ready = (inline: ResetNote): ResetState => ({ phase: "ready", email: before.email, inline });
  if (outcome.ok)
    return outcome.value?.ok === true ? { phase: "success", email: before.email } : ready(note("resetFailed"));
  const message = messageOf(outcome.error);
  if (message === "token_expired") return { phase: "error", email: before.email, error: note("expired") };
  if (message === "token_already_used") return { phase: "error", email: before.email, error: note("alreadyUsed") };
  if (
    message === "password_too_short" ||
    message === "password_missing_letter" ||
    message === "password_missing_digit"
  ) {
    return ready(RULE_TEXTS[message]);
  }
  return ready(serviceText(message, "resetFailed"));
}
