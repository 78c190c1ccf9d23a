// Which catalog text a failed sign-in or registration shows.
/** The failure's message, trimmed; empty when the failure is not an error object. */
export function failureMessage(err: unknown): string {
  return err instanceof Error && typeof err.message === "string" ? err.message.trim() : "";
}

const LOGIN_CODES: Record<string, string> = {
  invalid_credentials: "invalidCredentials",
  account_locked: "account_locked",
  user_not_active: "user_not_active",
  invite_required: "invite_required",
  invalid_invite_code: "invalid_invite_code",
};

/** The last segment of the `AuthLogin.errors.*` key for a failed email sign-in. */
export function loginErrorKey(err: unknown): string {
  return LOGIN_CODES[failureMessage(err)] ?? "fallback";
}

/**
 * The toast text of a failed sign-in: the catalog text, and in a development build the raw
 * message in brackets after the fallback text.
 */
export function loginErrorText(err: unknown, translate: (key: string) => string, devDetails: boolean): string {
  const key = loginErrorKey(err);
  const text = translate(`errors.${key}`);
  const message = failureMessage(err);
  return key === "fallback" && devDetails && message ? `${text} (${message})` : text;
}

const REGISTER_CODES = new Set([
  "email_already_exists",
  "invite_required",
  "invalid_invite_code",
  "password_too_short",
  "password_missing_letter",
  "password_missing_digit",
]);

// A server code: one key segment, so it can never walk into another part of the catalog.
const CODE_SHAPE = /^[A-Za-z0-9_]+$/;

/**
 * The `AuthRegister` key for a failed registration. A message that is not one of the catalog's
 * codes gives the fallback text, never a key path.
 */
export function registerErrorKey(err: unknown, hasKey: (key: string) => boolean): string {
  const message = failureMessage(err);
  if (!message || message.startsWith("Request failed:")) return "errors.fallback";
  if (REGISTER_CODES.has(message)) return `errors.${message}`;
  const key = `errors.${message}`;
  return CODE_SHAPE.test(message) && hasKey(key) ? key : "errors.fallback";
}

/** Raw error codes are shown only in builds that talk to a development service. */
export function isDevelopmentApiBase(apiBase: string): boolean {
  const base = apiBase.trim();
  if (base.includes("-dev") || base.includes("localhost")) return true;
  // The loopback addresses are the same development host under another name.
  return /^[a-z]+:\/\/(127\.\d+\.\d+\.\d+|\[::1\])(:\d+)?(\/|$)/i.test(base);
}
