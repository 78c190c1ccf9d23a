import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { AppLocaleProvider } from "@/locale/AppLocaleProvider";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import { ThemeProvider } from "@/lib/theme/ThemeProvider";
import { AuthProvider } from "@/lib/auth/AuthProvider";
import { LAST_AUTH_DEBUG_KEY } from "@/lib/auth/lastAuthDebug";
import { getToastState, resetToastsForTests } from "@/components/toast/store";
import { resetLoginRedirectForTests } from "@/api/client";
import LoginPage from "@/pages/login/Page";
import RegisterPage from "@/pages/register/Page";
import ResetPasswordPage from "@/pages/reset-password/Page";
import VerifyEmailPage from "@/pages/verify-email/Page";
import RootPage from "@/pages/root/Page";
import en from "@/i18n/en-US.json";
import { clearCookies, jsonResponse, stubFetch, type RecordedCall } from "./helpers/stubFetch";

let where = "";
function Where() {
  const loc = useLocation();
  where = loc.pathname + loc.search;
  return null;
}

function renderAt(url: string, element: React.ReactNode, path: string) {
  return render(
    <AppLocaleProvider initialLocale="en-US" initialMessages={ENGLISH_MESSAGES}>
      <ThemeProvider>
        <AuthProvider>
          <MemoryRouter initialEntries={[url]}>
            <Where />
            <Routes>
              <Route path={path} element={element} />
              <Route path="*" element={<p data-testid="elsewhere" />} />
            </Routes>
          </MemoryRouter>
        </AuthProvider>
      </ThemeProvider>
    </AppLocaleProvider>,
  );
}

/** Answers by path; `/auth/me` is signed out unless told otherwise. */
function routeFetch(routes: Record<string, (call: RecordedCall) => Response>) {
  return stubFetch((call) => {
    const path = new URL(call.url).pathname.replace(/^\/api\/v1/, "");
    if (routes[path]) return routes[path](call);
    if (path === "/auth/me") return jsonResponse({ detail: "not_authenticated" }, 401);
    if (path === "/auth/csrf") return jsonResponse({ csrf_token: "t" });
    return jsonResponse({ detail: "unexpected" }, 500);
  });
}

const L = en.AuthLogin;
const R = en.AuthRegister;

beforeEach(() => {
  clearCookies();
  localStorage.clear();
  resetLoginRedirectForTests();
  resetToastsForTests();
  document.cookie = "zolmet_csrf=t; path=/";
});
afterEach(() => vi.unstubAllGlobals());

describe("sign-in page", () => {
  it("tells a failed Apple attempt once and drops the error keys from the address", async () => {
    routeFetch({});
    renderAt(
      "/login?next=%2Ftasks&thirdPartyAuthProvider=apple&thirdPartyAuthError=cancelled",
      <LoginPage />,
      "/login",
    );
    await waitFor(() => expect(where).toBe("/login?next=%2Ftasks"));
    const toasts = getToastState().toasts;
    expect(toasts).toHaveLength(1);
    expect(toasts[0]).toMatchObject({
      title: "Sign-in failed",
      description: "Apple sign-in was cancelled.",
      variant: "destructive",
    });
    expect(JSON.parse(localStorage.getItem(LAST_AUTH_DEBUG_KEY)!)).toMatchObject({
      flow: "third_party",
      provider: "apple",
      errorCode: "cancelled",
      messageKey: "errors.cancelled",
    });
    expect(screen.getByTestId("signup-link").getAttribute("href")).toBe("/register?next=%2Ftasks");
  });

  it("shows nothing for a provider it does not know", async () => {
    routeFetch({});
    renderAt("/login?thirdPartyAuthProvider=github&thirdPartyAuthError=cancelled", <LoginPage />, "/login");
    await screen.findByTestId("login-submit");
    expect(getToastState().toasts).toHaveLength(0);
    expect(where).toBe("/login?thirdPartyAuthProvider=github&thirdPartyAuthError=cancelled");
  });

  it("names an unknown code after the fallback text and records the failure", async () => {
    routeFetch({ "/auth/login": () => jsonResponse({ detail: "strange_code" }, 500) });
    renderAt("/login?next=%2F%2Fevil.example", <LoginPage />, "/login");
    expect(screen.getByTestId("signup-link").getAttribute("href")).toBe("/register");
    fireEvent.change(screen.getByPlaceholderText(L.emailPlaceholder), { target: { value: "a@b.c" } });
    fireEvent.change(screen.getByPlaceholderText(L.passwordPlaceholder), { target: { value: "secret-pass-1" } });
    fireEvent.click(screen.getByTestId("login-submit"));
    await waitFor(() => expect(getToastState().toasts).toHaveLength(1));
    expect(getToastState().toasts[0]).toMatchObject({
      title: L.errors.title,
      description: `${L.errors.fallback} (strange_code)`,
    });
    const record = JSON.parse(localStorage.getItem(LAST_AUTH_DEBUG_KEY)!);
    expect(record).toMatchObject({
      flow: "email_login",
      messageKey: "fallback",
      rawMessage: "strange_code",
      apiStatus: 500,
    });
    expect(JSON.stringify(record)).not.toContain("secret-pass-1");
    expect((screen.getByTestId("login-submit") as HTMLButtonElement).disabled).toBe(false);
  });

  it("signs in and routes to onboarding while it is not completed", async () => {
    const { calls } = routeFetch({
      "/auth/login": () => jsonResponse({ user: { id: "u1", email: "a@b.c" } }),
      "/onboarding/status": () => jsonResponse({ onboarding_completed: false }),
    });
    renderAt("/login", <LoginPage />, "/login");
    fireEvent.change(screen.getByPlaceholderText(L.emailPlaceholder), { target: { value: "a@b.c" } });
    fireEvent.change(screen.getByPlaceholderText(L.passwordPlaceholder), { target: { value: "abcdefg1" } });
    fireEvent.click(screen.getByTestId("login-submit"));
    await waitFor(() => expect(where).toBe("/onboarding"));
    const login = calls.find((c) => c.url.endsWith("/auth/login"))!;
    expect(login.method).toBe("POST");
    expect(JSON.parse(String(login.body))).toEqual({ identifier: "a@b.c", password: "abcdefg1" });
  });

  it("keeps the keyboard order of the form", async () => {
    routeFetch({});
    renderAt("/login", <LoginPage />, "/login");
    const order = [
      screen.getByPlaceholderText(L.emailPlaceholder),
      screen.getByPlaceholderText(L.passwordPlaceholder),
      screen.getByText(L.forgotPassword),
      screen.getByTestId("login-submit"),
      document.getElementById("theme-toggle")!,
      screen.getByTestId("apple-sign-in"),
      screen.getByTestId("google-sign-in"),
      screen.getByTestId("signup-link"),
      ...screen.getByTestId("pre-auth-languages").querySelectorAll<HTMLElement>("button"),
    ];
    expect(order).toHaveLength(12);
    // By the order of the elements alone: no positive tab index anywhere.
    const tabbable = [...document.querySelectorAll<HTMLElement>("a[href], button, input")].filter(
      (el) => el.tabIndex >= 0,
    );
    expect(tabbable).toEqual(order);
    expect(document.querySelector("[tabindex]:not([tabindex='0']):not([tabindex='-1'])")).toBeNull();
    expect(screen.getByTestId("login-submit").closest("form")!.getAttribute("method")).toBe("post");
  });
});

describe("registration page", () => {
  function fill(password: string, confirmation = password) {
    fireEvent.change(screen.getByPlaceholderText(R.displayNamePlaceholder), { target: { value: "Ann" } });
    fireEvent.change(screen.getByPlaceholderText(R.emailPlaceholder), { target: { value: "ann@example.test" } });
    fireEvent.change(screen.getByPlaceholderText(R.passwordPlaceholder), { target: { value: password } });
    fireEvent.change(screen.getByPlaceholderText(R.confirmPasswordPlaceholder), { target: { value: confirmation } });
    fireEvent.click(screen.getByTestId("register-submit"));
  }

  it("checks the confirmation first, then the rule, without asking the service", async () => {
    const { calls } = routeFetch({});
    renderAt("/register", <RegisterPage />, "/register");
    fill("abcd", "abce");
    expect(screen.getByTestId("register-error").textContent).toBe(R.errors.passwordMismatch);
    fill("abcdefgh");
    expect(screen.getByTestId("register-error").textContent).toBe(R.errors.passwordMissingDigit);
    expect(calls.some((c) => c.url.includes("/auth/register"))).toBe(false);
  });

  it("says a short password is too short itself, with no field limit for the engine to block the submit on", () => {
    const { calls } = routeFetch({});
    renderAt("/register", <RegisterPage />, "/register");
    for (const id of ["register-password", "register-confirm"])
      expect(document.getElementById(id)!.hasAttribute("minlength")).toBe(false);
    fill("abc1");
    expect(screen.getByTestId("register-error").textContent).toBe(R.errors.passwordTooShort);
    expect(calls.some((c) => c.url.includes("/auth/register"))).toBe(false);
  });

  it("shows the fallback text for a message the catalog does not know", async () => {
    routeFetch({ "/auth/register": () => jsonResponse({ detail: "Some text. With dots" }, 400) });
    renderAt("/register", <RegisterPage />, "/register");
    fill("abcdefg1");
    await waitFor(() => expect(screen.getByTestId("register-error").textContent).toBe(R.errors.fallback));
  });

  it("shows the notice without the continue button when verification is required", async () => {
    const { calls } = routeFetch({
      "/auth/register": () =>
        jsonResponse({ user: null, email_verification_sent: true, email_verification_required: true }, 201),
    });
    renderAt("/register?next=%2Ftasks", <RegisterPage />, "/register");
    fill("abcdefg1");
    await screen.findByTestId("register-notice");
    expect(screen.getByText(/We've sent you a verification email. Please open/)).toBeTruthy();
    expect(screen.queryByTestId("register-continue")).toBeNull();
    expect(screen.getByTestId("register-back-to-login").getAttribute("href")).toBe("/login?next=%2Ftasks");
    const body = JSON.parse(String(calls.find((c) => c.url.endsWith("/auth/register"))!.body));
    expect(body).toEqual({ email: "ann@example.test", password: "abcdefg1", display_name: "Ann" });
  });

  it("goes straight to onboarding when no verification mail was sent", async () => {
    routeFetch({
      "/auth/register": () =>
        jsonResponse({ user: { id: "u1" }, email_verification_sent: false, email_verification_required: false }, 201),
    });
    renderAt("/register", <RegisterPage />, "/register");
    fill("abcdefg1");
    await waitFor(() => expect(where).toBe("/onboarding"));
  });

  it("puts a failed Google attempt into the error box and cleans the address", async () => {
    routeFetch({});
    renderAt("/register?thirdPartyAuthProvider=google&thirdPartyAuthError=weird", <RegisterPage />, "/register");
    await waitFor(() => expect(where).toBe("/register"));
    expect(screen.getByTestId("register-error").textContent).toBe("Google sign-in failed. Please try again.");
    expect(getToastState().toasts).toHaveLength(0);
    expect(localStorage.getItem(LAST_AUTH_DEBUG_KEY)).toBeNull();
  });
});

describe("reset and verification pages", () => {
  it("shows an invalid link without a token and never asks the service", async () => {
    const { calls } = routeFetch({});
    renderAt("/reset-password", <ResetPasswordPage />, "/reset-password");
    expect(screen.getByTestId("reset-error-text").textContent).toBe(en.AuthResetPassword.invalidLink);
    await act(async () => {});
    expect(calls.some((c) => c.url.includes("reset"))).toBe(false);
  });

  it("resets with a valid token", async () => {
    const { calls } = routeFetch({
      "/auth/validate-reset-token": () => jsonResponse({ ok: true, email: "ann@example.test" }),
      "/auth/reset-password": () => jsonResponse({ ok: true }),
    });
    renderAt("/reset-password?token=tok", <ResetPasswordPage />, "/reset-password");
    expect(await screen.findByTestId("reset-account")).toHaveProperty("textContent", "Account: ann@example.test");
    fireEvent.change(screen.getByPlaceholderText(en.AuthResetPassword.newPasswordPlaceholder), {
      target: { value: "abcdefg1" },
    });
    fireEvent.change(screen.getByPlaceholderText(en.AuthResetPassword.confirmPlaceholder), {
      target: { value: "abcdefg1" },
    });
    fireEvent.click(screen.getByTestId("reset-submit"));
    await screen.findByTestId("reset-success");
    expect(JSON.parse(String(calls.find((c) => c.url.endsWith("/auth/reset-password"))!.body))).toEqual({
      token: "tok",
      new_password: "abcdefg1",
    });
  });

  it("says a used verification link was used, asking once", async () => {
    const { calls } = routeFetch({ "/auth/verify-email": () => jsonResponse({ detail: "token_already_used" }, 400) });
    renderAt("/verify-email?token=used", <VerifyEmailPage />, "/verify-email");
    expect((await screen.findByTestId("verify-error-text")).textContent).toBe(en.VerifyEmailPage.alreadyUsed);
    expect(calls.filter((c) => c.url.endsWith("/auth/verify-email"))).toHaveLength(1);
  });
});

describe("root page", () => {
  it.each([
    [401, { detail: "not_authenticated" }, "/onboarding"],
    [200, { onboarding_completed: true }, "/today"],
    [200, { onboarding_completed: false }, "/onboarding"],
    [502, { detail: "bad_gateway" }, "/today"],
  ])("status %i -> %s, with one plain request", async (status, body, target) => {
    const { calls } = routeFetch({ "/onboarding/status": () => jsonResponse(body, status) });
    renderAt("/", <RootPage />, "/");
    await waitFor(() => expect(where).toBe(target));
    const call = calls.find((c) => c.url.endsWith("/api/v1/onboarding/status"))!;
    expect(call.init).toMatchObject({ credentials: "include", cache: "no-store" });
    expect(call.headers).toEqual({});
    expect(getToastState().toasts).toHaveLength(0);
  });

  it("goes to Today when the request cannot be sent", async () => {
    stubFetch(async () => {
      throw new TypeError("Failed to fetch");
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderAt("/", <RootPage />, "/");
    await waitFor(() => expect(where).toBe("/today"));
  });
});
