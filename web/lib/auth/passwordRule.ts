// The password rule of registration and reset: at least 8 characters, one ASCII letter and one
// ASCII digit, checked in that order; only the first failure is reported.

export type PasswordRuleFailure = "password_too_short" | "password_missing_letter" | "password_missing_digit";

export const PASSWORD_MIN_LENGTH = 8;

export function checkPasswordRule(password: string): PasswordRuleFailure | undefined {
  if (password.length < PASSWORD_MIN_LENGTH) return "password_too_short";
  if (!/[A-Za-z]/.test(password)) return "password_missing_letter";
  if (!/[0-9]/.test(password)) return "password_missing_digit";
  return undefined;
}

export type NewPasswordFailure = "password_mismatch" | PasswordRuleFailure;

/** The password and its confirmation must be equal before the rule is applied. */
export function checkNewPassword(password: string, confirmation: string): NewPasswordFailure | undefined {
  if (password !== confirmation) return "password_mismatch";
  return checkPasswordRule(password);
}
