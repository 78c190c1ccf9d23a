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
import { AuthForm, AuthFormShell, SignedOutControls } from "@/components/auth-forms/AuthFormShell";
import { linkClass } from "@/components/auth-forms/BackLink";
import { SHOW_DEVELOPMENT_ERROR_DETAILS } from "@/components/auth-forms/devDetails";
import { ThirdPartyButtons } from "@/components/auth-forms/ThirdPartyButtons";
import { thirdPartyErrorMessage } from "@/components/auth-forms/thirdPartyMessage";
import { useReturnedThirdPartyError } from "@/components/auth-forms/useReturnedThirdPartyError";
import { safeNextOf, useMountedSearchParams, useSafeNext } from "@/components/auth-forms/useSafeNext";

// Keyboard order: email, password, forgot-password link, submit, theme toggle, Apple, Google, sign-up
// link, then the language buttons. The elements stand in that order; the layout (Apple and Google
// above the form, the link beside the password's label, the controls in the window's corner) is CSS.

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
      await routeAfterSignIn(next ?? safeNextOf(window.location.search));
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
      controls={false}
      below={
        <>
          {t("signupPrompt")}{" "}
          <Link
            to={next ? `/register?next=${encodeURIComponent(next)}` : "/register"}
            className={linkClass}
            data-testid="signup-link"
          >
            {t("signupLink")}
          </Link>
          <SignedOutControls part="languages" />
        </>
      }
    >
      <h1 className="text-center text-2xl font-semibold">{t("title")}</h1>
      <div className="flex flex-col gap-6">
        <AuthForm className="order-2 space-y-4" onSubmit={onSubmit}>
          <GlassInput
            id="login-email"
            name="email"
            type="email"
            required
            autoComplete="email"
            label={t("emailLabel")}
            placeholder={t("emailPlaceholder")}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
          <div className="grid grid-cols-[1fr_auto] items-baseline gap-x-3 gap-y-1">
            <label htmlFor="login-password" className="col-start-1 row-start-1 text-sm font-medium">
              {t("passwordLabel")}
            </label>
            <div className="col-span-2 row-start-2">
              <GlassInput
                id="login-password"
                name="password"
                type="password"
                required
                autoComplete="current-password"
                placeholder={t("passwordPlaceholder")}
                value={password}
                onChange={(e) => setPassword(e.target.value)}
              />
            </div>
            <Link
              to="/forgot-password"
              className="col-start-2 row-start-1 text-xs text-amber-800 hover:underline dark:text-amber-300"
            >
              {t("forgotPassword")}
            </Link>
          </div>
          <PrimaryButton type="submit" disabled={busy} data-testid="login-submit">
            {busy ? t("submitLoading") : t("submit")}
          </PrimaryButton>
        </AuthForm>
        <SignedOutControls part="theme" />
        <div className="order-1">
          <ThirdPartyButtons
            appleLabel={t("appleButton")}
            googleLabel={t("googleButton")}
            divider={t("divider")}
            onApple={() => startAppleLogin(startOptions)}
            onGoogle={() => startGoogleLogin(startOptions)}
          />
        </div>
      </div>
    </AuthFormShell>
  );
}
