// The states of the password reset page and how each answer of the service moves them. Its
// texts are fixed, not taken from the catalogs.
import { checkNewPassword, type NewPasswordFailure } from "@/lib/auth/passwordRule";

export const RESET_TEXTS = {
  backToLogin: "返回登录",
  invalidLink: "重置链接无效",
  invalidLinkRequestAgain: "重置链接无效，请重新申请",
  expired: "重置链接已过期，请重新申请",
  alreadyUsed: "此链接已被使用",
  validationFailed: "验证失败，请稍后重试",
  validatingTitle: "验证中...",
  validatingDescription: "请稍候，正在验证重置链接",
  formTitle: "设置新密码",
  accountPrefix: "账号：",
  newPasswordLabel: "新密码",
  newPasswordPlaceholder: "至少8位，含字母和数字",
  confirmLabel: "确认新密码",
  confirmPlaceholder: "再次输入新密码",
  submit: "重置密码",
  submitting: "重置中...",
  footnote: "密码要求：至少8位，包含字母和数字",
  mismatch: "两次输入的密码不一致",
  tooShort: "密码至少需要 8 个字符",
  missingLetter: "密码需要至少包含 1 个字母",
  missingDigit: "密码需要至少包含 1 个数字",
  resetFailed: "重置失败，请稍后重试",
  successTitle: "密码重置成功！",
  successDescription: "您可以使用新密码登录了",
  errorTitle: "无法重置密码",
  requestAgain: "重新申请",
} as const;

export type ResetPhase = "validating" | "ready" | "submitting" | "success" | "error";

export interface ResetState {
  phase: ResetPhase;
  /** The account the link belongs to, when the service named it. */
  email?: string;
  /** The text of the error view. */
  error?: string;
  /** The line under the form. */
  inline?: string;
}

const RULE_TEXTS: Record<NewPasswordFailure, string> = {
  password_mismatch: RESET_TEXTS.mismatch,
  password_too_short: RESET_TEXTS.tooShort,
  password_missing_letter: RESET_TEXTS.missingLetter,
  password_missing_digit: RESET_TEXTS.missingDigit,
};

function messageOf(err: unknown): string {
  return err instanceof Error && typeof err.message === "string" ? err.message : "";
}

/** The state to start in: without a token the link is invalid and nothing is asked. */
export function initialResetState(token: string | null): ResetState {
  return token ? { phase: "validating" } : { phase: "error", error: RESET_TEXTS.invalidLink };
}

export type Outcome<T> = { ok: true; value: T } | { ok: false; error: unknown };

export function afterTokenCheck(outcome: Outcome<{ ok?: unknown; email?: unknown } | null | undefined>): ResetState {
  if (outcome.ok) {
    if (outcome.value?.ok === true) {
      const email = typeof outcome.value.email === "string" && outcome.value.email ? outcome.value.email : undefined;
      return { phase: "ready", email };
    }
    return { phase: "error", error: RESET_TEXTS.invalidLinkRequestAgain };
  }
  const message = messageOf(outcome.error);
  if (message === "token_expired") return { phase: "error", error: RESET_TEXTS.expired };
  if (message === "token_already_used") return { phase: "error", error: RESET_TEXTS.alreadyUsed };
  if (message === "invalid_token") return { phase: "error", error: RESET_TEXTS.invalidLink };
  return { phase: "error", error: message || RESET_TEXTS.validationFailed };
}

/** The inline error that stops a submission before anything is sent, if any. */
export function submissionProblem(password: string, confirmation: string, token: string | null): string | undefined {
  const failure = checkNewPassword(password, confirmation);
  if (failure) return RULE_TEXTS[failure];
  if (!token) return RESET_TEXTS.invalidLink;
  return undefined;
}

/** The state after the reset request answered, from the ready state `before`. */
export function afterReset(before: ResetState, outcome: Outcome<{ ok?: unknown } | null | undefined>): ResetState {
  const ready = (inline: string): ResetState => ({ phase: "ready", email: before.email, inline });
  if (outcome.ok)
    return outcome.value?.ok === true ? { phase: "success", email: before.email } : ready(RESET_TEXTS.resetFailed);
  const message = messageOf(outcome.error);
  if (message === "token_expired") return { phase: "error", email: before.email, error: RESET_TEXTS.expired };
  if (message === "token_already_used") return { phase: "error", email: before.email, error: RESET_TEXTS.alreadyUsed };
  if (
    message === "password_too_short" ||
    message === "password_missing_letter" ||
    message === "password_missing_digit"
  ) {
    return ready(RULE_TEXTS[message]);
  }
  return ready(message || RESET_TEXTS.resetFailed);
}
