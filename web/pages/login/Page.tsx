import { useState, type FormEvent } from "react";
import { Link } from "react-router";
import { useTranslations } from "use-intl";
import { useAuth } from "@/lib/auth/AuthProvider";
import { loginErrorKey, loginErrorText } from "@/lib/auth/authErrors";
import { emailLoginFailureRecord, writeLastAuthDebug } from "@/lib/auth/lastAuthDebug";
import { useRouteAfterSignIn } from "@/lib/auth/routeAfterSignIn";
import { buildLoginFailurePath } from "@/lib/auth/thirdPartyAuthQuery";
import { startAppleLogin, startGoogleLogin } from "@/lib/auth/thirdPartyStart";
import { toast } from "@/components/toast/store";
import { GlassInput, PrimaryButton } from "@/components/ui/pieces";
import { AuthForm, AuthFormShell } from "@/components/auth-forms/AuthFormShell";
import { linkClass } from "@/components/auth-forms/BackLink";
import { SHOW_DEVELOPMENT_ERROR_DETAILS } from "@/components/auth-forms/devDetails";
import { ThirdPartyButtons } from "@/components/auth-forms/ThirdPartyButtons";
import { thirdPartyErrorMessage } from "@/components/auth-forms/thirdPartyMessage";
import { useReturnedThirdPartyError } from "@/components/auth-forms/useReturnedThirdPartyError";
import { useMountedSearchParams, useSafeNext } from "@/components/auth-forms/useSafeNext";

// Keyboard order: email, password, forgot-password link, submit, theme toggle, Apple, Google, sign-up link.
const TAB = { email: 1, password: 2, forgot: 3, submit: 4, theme: 5, apple: 6, google: 7, signup: 8 } as const;

export default function LoginPage() {
  const t = useTranslations("AuthLogin");
  const tThirdParty = useTranslations("ThirdPartyAuth");
  const { login } = useAuth();
  const routeAfterSignIn = useRouteAfterSignIn();
  const params = useMountedSearchParams();
  const next = useSafeNext();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);

  // A failed Apple or Google attempt comes back in the address: tell it once, then drop the keys.
  useReturnedThirdPartyError(params, buildLoginFailurePath(next), (error) => {
    const { key, text } = thirdPartyErrorMessage(error, tThirdParty, SHOW_DEVELOPMENT_ERROR_DETAILS);
    writeLastAuthDebug({
      at: new Date().toISOString(),
      flow: "third_party",
      provider: error.provider,
      errorCode: error.error,
      messageKey: key,
    });
    toast({ title: tThirdParty("title"), description: text, variant: "destructive" });
  });

  async function onSubmit(e: FormEvent) {
    e.preventDefault();
    if (busy) return;
    setBusy(true);
    try {
      await login(email, password);
      await routeAfterSignIn(next);
    } catch (err) {
      console.error("Failed to sign in:", err);
      writeLastAuthDebug(emailLoginFailureRecord(err, loginErrorKey(err), new Date()));
      toast({
        title: t("errors.title"),
        description: loginErrorText(err, t, SHOW_DEVELOPMENT_ERROR_DETAILS),
        variant: "destructive",
      });
      setBusy(false);
    }
  }

  const startOptions = { nextPath: next, failurePath: buildLoginFailurePath(next) };

  return (
    <AuthFormShell
      themeToggleTabIndex={TAB.theme}
      below={
        <>
          {t("signupPrompt")}{" "}
          <Link
            tabIndex={TAB.signup}
            to={next ? `/register?next=${encodeURIComponent(next)}` : "/register"}
            className={linkClass}
            data-testid="signup-link"
          >
            {t("signupLink")}
          </Link>
        </>
      }
    >
      <h1 className="text-center text-2xl font-semibold">{t("title")}</h1>
      <ThirdPartyButtons
        appleLabel={t("appleButton")}
        googleLabel={t("googleButton")}
        divider={t("divider")}
        onApple={() => startAppleLogin(startOptions)}
        onGoogle={() => startGoogleLogin(startOptions)}
        appleTabIndex={TAB.apple}
        googleTabIndex={TAB.google}
      />
      <AuthForm className="space-y-4" onSubmit={onSubmit}>
        <GlassInput
          id="login-email"
          name="email"
          type="email"
          required
          autoComplete="email"
          tabIndex={TAB.email}
          label={t("emailLabel")}
          placeholder={t("emailPlaceholder")}
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <div className="space-y-1">
          <div className="flex items-baseline justify-between gap-3">
            <label htmlFor="login-password" className="text-sm font-medium">
              {t("passwordLabel")}
            </label>
            <Link
              tabIndex={TAB.forgot}
              to="/forgot-password"
              className="text-xs text-amber-700 hover:underline dark:text-amber-300"
            >
              {t("forgotPassword")}
            </Link>
          </div>
          <GlassInput
            id="login-password"
            name="password"
            type="password"
            required
            autoComplete="current-password"
            tabIndex={TAB.password}
            placeholder={t("passwordPlaceholder")}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </div>
        <PrimaryButton type="submit" tabIndex={TAB.submit} disabled={busy} data-testid="login-submit">
          {busy ? t("submitLoading") : t("submit")}
        </PrimaryButton>
      </AuthForm>
    </AuthFormShell>
  );
}
