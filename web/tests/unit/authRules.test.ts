import { describe, expect, it, vi } from "vitest";
import { ApiError } from "@/api/ApiError";
import { checkNewPassword, checkPasswordRule } from "@/lib/auth/passwordRule";
import { isDevelopmentApiBase, loginErrorKey, loginErrorText, registerErrorKey } from "@/lib/auth/authErrors";
import { emailLoginFailureRecord, LAST_AUTH_DEBUG_KEY, writeLastAuthDebug } from "@/lib/auth/lastAuthDebug";
import {
  buildLoginFailurePath,
  buildRegisterFailurePath,
  getThirdPartyAuthError,
  getThirdPartyAuthErrorMessageKey,
} from "@/lib/auth/thirdPartyAuthQuery";
import { appendThirdPartyAuthError, buildThirdPartyAuthStartHref } from "@/lib/auth/thirdPartyStart";
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";
import { safeNextOf } from "@/components/auth-forms/useSafeNext";
import { afterSignInTarget, resolveAfterSignInTarget } from "@/lib/auth/routeAfterSignIn";
import { rootTarget } from "@/pages/root/rootTarget";
import { afterReset, afterTokenCheck, initialResetState, submissionProblem } from "@/pages/reset-password/resetFlow";
import { afterVerification, initialVerifyState } from "@/pages/verify-email/verifyFlow";
import en from "@/i18n/en-US.json";

const apiError = (message: string, status = 400, body: unknown = { detail: message }) =>
  new ApiError(message, status, body);

describe("password rule", () => {
  it.each([
    ["abcdefgh", "password_missing_digit"],
    ["12345678", "password_missing_letter"],
    ["abc1", "password_too_short"],
    ["", "password_too_short"],
    ["1234567", "password_too_short"],
    ["éèàüöäß1", "password_missing_letter"],
    ["密码密码密码密码1", "password_missing_letter"],
    ["abcdefg１", "password_missing_digit"], // full-width digit is not an ASCII digit
    ["abcdefg1", undefined],
    ["A1bcdefg", undefined],
  ])("%j -> %s", (password, expected) => {
    expect(checkPasswordRule(password)).toBe(expected);
  });

  it("reports a differing confirmation before any rule", () => {
    expect(checkNewPassword("abc", "abd")).toBe("password_mismatch");
    expect(checkNewPassword("abc", "abc")).toBe("password_too_short");
    expect(checkNewPassword("abcdefg1", "abcdefg1")).toBeUndefined();
  });
});

describe("sign-in error keys", () => {
  it.each([
    [apiError("invalid_credentials", 401), "invalidCredentials"],
    [apiError(" account_locked ", 403), "account_locked"],
    [apiError("user_not_active", 403), "user_not_active"],
    [apiError("invite_required"), "invite_required"],
    [apiError("invalid_invite_code"), "invalid_invite_code"],
    [apiError("Request failed: 500", 500), "fallback"],
    [apiError("something_else"), "fallback"],
    [new Error(""), "fallback"],
    ["invalid_credentials", "fallback"],
    [undefined, "fallback"],
  ])("%#: -> errors.%s", (err, key) => {
    expect(loginErrorKey(err)).toBe(key);
  });

  it("adds the raw message after the fallback text only with development details", () => {
    const t = (k: string) => `<${k}>`;
    expect(loginErrorText(apiError("boom_code", 500), t, true)).toBe("<errors.fallback> (boom_code)");
    expect(loginErrorText(apiError("boom_code", 500), t, false)).toBe("<errors.fallback>");
    expect(loginErrorText(apiError("invalid_credentials", 401), t, true)).toBe("<errors.invalidCredentials>");
    expect(loginErrorText(new Error("  "), t, true)).toBe("<errors.fallback>");
  });
});

describe("registration error keys", () => {
  const errors = en.AuthRegister.errors as Record<string, string>;
  const has = (key: string) => key.startsWith("errors.") && typeof errors[key.slice("errors.".length)] === "string";

  it.each([
    ["email_already_exists", "errors.email_already_exists"],
    ["invite_required", "errors.invite_required"],
    ["invalid_invite_code", "errors.invalid_invite_code"],
    ["password_too_short", "errors.password_too_short"],
    ["password_missing_letter", "errors.password_missing_letter"],
    ["password_missing_digit", "errors.password_missing_digit"],
    ["Request failed: 502", "errors.fallback"],
    ["sms_send_failed", "errors.sms_send_failed"], // another code the catalog knows
    ["Some text", "errors.fallback"], // unknown message: never shown as a key path
    ["email: A valid e-mail address is required", "errors.fallback"],
    ["success.title", "errors.fallback"], // dots cannot walk into another part of the catalog
    ["fallback.x", "errors.fallback"],
    ["", "errors.fallback"],
  ])("%j -> %s", (message, key) => {
    expect(registerErrorKey(new ApiError(message, 400, {}), has)).toBe(key);
  });

  it("uses the fallback for failures that are not errors", () => {
    expect(registerErrorKey("email_already_exists", has)).toBe("errors.fallback");
    expect(registerErrorKey(null, has)).toBe("errors.fallback");
  });
});

describe("development details flag", () => {
  it.each([
    ["https://api-dev.example.com", true],
    ["  http://localhost:5066  ", true],
    ["http://127.0.0.1:5066", true],
    ["http://[::1]:5066", true],
    ["https://api.example.com", false],
    ["https://127.0.0.1.example.com", false],
    ["", false],
  ])("%j -> %s", (base, expected) => {
    expect(isDevelopmentApiBase(base)).toBe(expected);
  });
});

describe("last sign-in failure record", () => {
  const at = new Date("2026-03-01T08:00:00.000Z");

  it("describes an API failure in the given field order", () => {
    const record = emailLoginFailureRecord(
      new ApiError("weird_code", 500, { detail: "weird_code", message: 7 }),
      "fallback",
      at,
    );
    expect(Object.keys(record)).toEqual([
      "at",
      "flow",
      "messageKey",
      "rawMessage",
      "errorName",
      "apiStatus",
      "apiDetail",
      "apiMessage",
    ]);
    expect(record).toEqual({
      at: "2026-03-01T08:00:00.000Z",
      flow: "email_login",
      messageKey: "fallback",
      rawMessage: "weird_code",
      errorName: "ApiError",
      apiStatus: 500,
      apiDetail: "weird_code",
      apiMessage: null,
    });
  });

  it("leaves out the API fields for other failures and nulls an empty message", () => {
    expect(emailLoginFailureRecord(new TypeError("  "), "fallback", at)).toEqual({
      at: "2026-03-01T08:00:00.000Z",
      flow: "email_login",
      messageKey: "fallback",
      rawMessage: null,
      errorName: "TypeError",
    });
    expect(emailLoginFailureRecord("text", "fallback", at)).toMatchObject({ rawMessage: null, errorName: null });
    expect(emailLoginFailureRecord(new ApiError("x", 502, "plain"), "fallback", at)).not.toHaveProperty("apiDetail");
  });

  it("ignores a storage that refuses the write", () => {
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => writeLastAuthDebug(emailLoginFailureRecord(new Error("x"), "fallback", at))).not.toThrow();
    spy.mockRestore();
    writeLastAuthDebug({
      at: at.toISOString(),
      flow: "third_party",
      provider: "apple",
      errorCode: "cancelled",
      messageKey: "errors.cancelled",
    });
    expect(JSON.parse(localStorage.getItem(LAST_AUTH_DEBUG_KEY)!)).toMatchObject({
      flow: "third_party",
      errorCode: "cancelled",
    });
  });
});

describe("safe return paths", () => {
  it.each([
    ["/today", "/today"],
    ["  /today  ", "/today"],
    ["/tasks?view=all#top", "/tasks?view=all#top"],
    ["", undefined],
    ["   ", undefined],
    ["today", undefined],
    ["//evil.example", undefined],
    [" //evil.example", undefined],
    ["/\\evil.example", undefined],
    ["https://evil.example/today", undefined],
    ["/a\r\nb", undefined],
    [42, undefined],
  ])("%j -> %j", (input, expected) => {
    expect(normalizeSafeReturnPath(input)).toBe(expected);
  });

  it.each([
    ["?next=%2Finbox", "/inbox"],
    ["?lang=fr&next=%2Ftask%2F1%3Ffrom%3Dtoday", "/task/1?from=today"],
    ["?next=%2F%2Fevil.example", undefined],
    ["", undefined],
  ])("the next path of the query %j read at submit time is %j", (search, expected) => {
    expect(safeNextOf(search)).toBe(expected);
  });

  it.each([
    ["/today", "/login?next=%2Ftoday", "/register?next=%2Ftoday"],
    ["/task/1?from=today", "/login?next=%2Ftask%2F1%3Ffrom%3Dtoday", "/register?next=%2Ftask%2F1%3Ffrom%3Dtoday"],
    ["//evil.example", "/login", "/register"],
    [undefined, "/login", "/register"],
  ])("failure paths for next %j", (next, login, register) => {
    expect(buildLoginFailurePath(next)).toBe(login);
    expect(buildRegisterFailurePath(next)).toBe(register);
  });
});

describe("Apple and Google results in the address", () => {
  it.each([
    ["thirdPartyAuthProvider=apple&thirdPartyAuthError=cancelled", { provider: "apple", error: "cancelled" }],
    [
      "thirdPartyAuthProvider=google&thirdPartyAuthError=%20email_conflict%20",
      { provider: "google", error: "email_conflict" },
    ],
    ["thirdPartyAuthProvider=github&thirdPartyAuthError=cancelled", undefined],
    ["thirdPartyAuthProvider=apple&thirdPartyAuthError=%20", undefined],
    ["thirdPartyAuthError=cancelled", undefined],
  ])("%s", (query, expected) => {
    expect(getThirdPartyAuthError(new URLSearchParams(query))).toEqual(expected);
  });

  it.each([
    ["cancelled", "errors.cancelled"],
    ["provider_not_configured", "errors.providerNotConfigured"],
    ["user_not_active", "errors.accountUnavailable"],
    ["account_unavailable", "errors.accountUnavailable"],
    ["session_invalid", "errors.sessionInvalid"],
    ["constructor", "errors.failed"],
    ["no_such_code", "errors.failed"],
  ])("code %s -> %s", (code, key) => {
    expect(getThirdPartyAuthErrorMessageKey(code)).toBe(key);
  });

  it("builds the web start address and failure addresses that stay on the site", () => {
    expect(
      buildThirdPartyAuthStartHref("http://127.0.0.1:5066/", "google", {
        nextPath: "/today",
        failurePath: "/login?next=%2Ftoday",
        inviteCode: " ",
      }),
    ).toBe("http://127.0.0.1:5066/api/v1/auth/google/start?next=%2Ftoday&failure_path=%2Flogin%3Fnext%3D%252Ftoday");
    expect(buildThirdPartyAuthStartHref("http://h", "apple", { nextPath: "//evil", failurePath: "https://evil" })).toBe(
      "http://h/api/v1/auth/apple/start?failure_path=%2Flogin",
    );
    expect(appendThirdPartyAuthError("/register?next=%2Ftoday&thirdPartyAuthError=old#f", "apple", "cancelled")).toBe(
      "/register?next=%2Ftoday&thirdPartyAuthError=cancelled&thirdPartyAuthProvider=apple#f",
    );
    expect(appendThirdPartyAuthError("//evil.example", "google", "failed")).toBe(
      "/login?thirdPartyAuthProvider=google&thirdPartyAuthError=failed",
    );
  });
});

describe("routing after sign-in", () => {
  it.each([
    [undefined, true, "/today"],
    [undefined, false, "/onboarding"],
    [undefined, "failed", "/today"],
    ["/tasks", undefined, "/tasks"],
    ["/onboarding?step=5", true, "/today"],
    ["/onboarding?step=5", false, "/onboarding?step=5"],
    ["/onboarding?step=5", "failed", "/onboarding?step=5"],
  ] as const)("next %j, status %j -> %s", (next, status, target) => {
    expect(afterSignInTarget(next, status)).toBe(target);
  });

  it("asks the status only without a next path or for one into onboarding", async () => {
    const ask = vi.fn(async () => true as const);
    expect(await resolveAfterSignInTarget("/tasks", ask)).toBe("/tasks");
    expect(ask).not.toHaveBeenCalled();
    expect(await resolveAfterSignInTarget("//evil.example", ask)).toBe("/today");
    expect(await resolveAfterSignInTarget("/onboarding", ask)).toBe("/today");
    expect(ask).toHaveBeenCalledTimes(2);
  });

  it.each([
    [{ kind: "reply", status: 401, body: undefined }, "/onboarding"],
    [{ kind: "reply", status: 500, body: undefined }, "/today"],
    [{ kind: "reply", status: 403, body: undefined }, "/today"],
    [{ kind: "reply", status: 200, body: { onboarding_completed: true } }, "/today"],
    [{ kind: "reply", status: 200, body: { onboarding_completed: false } }, "/onboarding"],
    [{ kind: "reply", status: 200, body: null }, "/onboarding"],
    [{ kind: "network_error" }, "/today"],
  ] as const)("root page: %j -> %s", (answer, target) => {
    expect(rootTarget(answer)).toBe(target);
  });
});

describe("password reset states", () => {
  const ready = { phase: "ready" as const, email: "a@b.c" };

  it("starts in the error view without a token", () => {
    expect(initialResetState(null)).toEqual({ phase: "error", error: { key: "invalidLink" } });
    expect(initialResetState("t")).toEqual({ phase: "validating" });
  });

  it.each([
    [
      { ok: true, value: { ok: true, email: "a@b.c" } },
      { phase: "ready", email: "a@b.c" },
    ],
    [
      { ok: true, value: { ok: false } },
      { phase: "error", error: { key: "invalidLinkRequestAgain" } },
    ],
    [
      { ok: false, error: apiError("token_expired") },
      { phase: "error", error: { key: "expired" } },
    ],
    [
      { ok: false, error: apiError("token_already_used") },
      { phase: "error", error: { key: "alreadyUsed" } },
    ],
    [
      { ok: false, error: apiError("invalid_token") },
      { phase: "error", error: { key: "invalidLink" } },
    ],
    [
      { ok: false, error: apiError("Request failed: 500", 500) },
      { phase: "error", error: { text: "Request failed: 500" } },
    ],
    [
      { ok: false, error: "boom" },
      { phase: "error", error: { key: "validationFailed" } },
    ],
  ] as const)("token check %#", (outcome, state) => {
    expect(afterTokenCheck(outcome)).toEqual(state);
  });

  it.each([
    ["abcdefg1", "abcdefg2", "t", { key: "mismatch" }],
    ["abc", "abc", "t", { key: "tooShort" }],
    ["12345678", "12345678", "t", { key: "missingLetter" }],
    ["abcdefgh", "abcdefgh", "t", { key: "missingDigit" }],
    ["abcdefg1", "abcdefg1", null, { key: "invalidLink" }],
    ["abcdefg1", "abcdefg1", "t", undefined],
  ])("submission %j/%j with token %j", (password, confirmation, token, problem) => {
    expect(submissionProblem(password, confirmation, token)).toEqual(problem);
  });

  it.each([
    [
      { ok: true, value: { ok: true } },
      { phase: "success", email: "a@b.c" },
    ],
    [
      { ok: true, value: { ok: false } },
      { phase: "ready", email: "a@b.c", inline: { key: "resetFailed" } },
    ],
    [
      { ok: false, error: apiError("token_expired") },
      { phase: "error", email: "a@b.c", error: { key: "expired" } },
    ],
    [
      { ok: false, error: apiError("token_already_used") },
      { phase: "error", email: "a@b.c", error: { key: "alreadyUsed" } },
    ],
    [
      { ok: false, error: apiError("password_missing_digit") },
      { phase: "ready", email: "a@b.c", inline: { key: "missingDigit" } },
    ],
    [
      { ok: false, error: apiError("invalid_token") },
      { phase: "ready", email: "a@b.c", inline: { text: "invalid_token" } },
    ],
    [
      { ok: false, error: 42 },
      { phase: "ready", email: "a@b.c", inline: { key: "resetFailed" } },
    ],
  ] as const)("reset answer %#", (outcome, state) => {
    expect(afterReset(ready, outcome)).toEqual(state);
  });
});

describe("e-mail verification states", () => {
  it.each([
    [
      { ok: true, value: { ok: true, email: "a@b.c" } },
      { phase: "success", message: { key: "successMessage" }, email: "a@b.c" },
    ],
    [
      { ok: true, value: { ok: false } },
      { phase: "error", message: { key: "genericFailure" } },
    ],
    [
      { ok: false, error: apiError("token_expired") },
      { phase: "error", message: { key: "expiredLink" } },
    ],
    [
      { ok: false, error: apiError("token_already_used") },
      { phase: "error", message: { key: "alreadyUsed" } },
    ],
    [
      { ok: false, error: apiError("invalid_token") },
      { phase: "error", message: { key: "invalidLink" } },
    ],
    [
      { ok: false, error: apiError("rate_limited", 429) },
      { phase: "error", message: { text: "rate_limited" } },
    ],
    [
      { ok: false, error: apiError("toString") },
      { phase: "error", message: { text: "toString" } },
    ],
    [
      { ok: false, error: null },
      { phase: "error", message: { key: "genericFailure" } },
    ],
  ] as const)("answer %#", (outcome, state) => {
    expect(afterVerification(outcome)).toEqual(state);
  });

  it("starts in the error view without a token", () => {
    expect(initialVerifyState(null)).toEqual({ phase: "error", message: { key: "invalidLink" } });
  });
});
