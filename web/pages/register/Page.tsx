import { useState, type FormEvent } from "react";
import { Link, useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { useAuth } from "@/lib/auth/AuthProvider";
import { registerErrorKey } from "@/lib/auth/authErrors";
import { checkNewPassword, type NewPasswordFailure } from "@/lib/auth/passwordRule";
import { buildRegisterFailurePath } from "@/lib/auth/thirdPartyAuthQuery";
import { startAppleLogin, startGoogleLogin } from "@/lib/auth/thirdPartyStart";
import { AdornedInput, PrimaryButton } from "@/components/ui/pieces";
import { AuthForm, AuthFormShell } from "@/components/auth-forms/AuthFormShell";
import { linkClass } from "@/components/auth-forms/BackLink";
import { PasswordToggle } from "@/components/auth-forms/PasswordToggle";
import { ThirdPartyButtons } from "@/components/auth-forms/ThirdPartyButtons";
import { thirdPartyErrorMessage } from "@/components/auth-forms/thirdPartyMessage";
import { useReturnedThirdPartyError } from "@/components/auth-forms/useReturnedThirdPartyError";
import { useMountedSearchParams, useSafeNext } from "@/components/auth-forms/useSafeNext";
import { RegisterNotice } from "./RegisterNotice";

const PASSWORD_ERROR_KEYS: Record<NewPasswordFailure, string> = {
  password_mismatch: "errors.passwordMismatch",
  password_too_short: "errors.passwordTooShort",
  password_missing_letter: "errors.passwordMissingLetter",
  password_missing_digit: "errors.passwordMissingDigit",
};

// The longest placeholders (French, Spanish) stay whole beside the visibility toggle on a phone.
const fieldClass = "placeholder:text-[13px] sm:placeholder:text-sm";

export default function RegisterPage() {
  const t = useTranslations("AuthRegister");
  const tThirdParty = useTranslations("ThirdPartyAuth");
  const { register } = useAuth();
  const navigate = useNavigate();
  const params = useMountedSearchParams();
  const next = useSafeNext();
  const [displayName, setDisplayName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [showPasswords, setShowPasswords] = useState(false);
  const [error, setError] = useState<string | undefined>();
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<{ email: string; required: boolean } | undefined>();

  // A failed Apple or Google attempt comes back in the address: show it in the form, then drop the keys.
  useReturnedThirdPartyError(params, buildRegisterFailurePath(next), (error) =>
    setError(thirdPartyErrorMessage(error, tThirdParty, false).text),
  );

  async function onSubmit(e: FormEvent) {
    e.preventDefault();
    if (busy) return;
    setError(undefined);
    const failure = checkNewPassword(password, confirm);
    if (failure) {
      setError(t(PASSWORD_ERROR_KEYS[failure]));
      return;
    }
    setBusy(true);
    try {
      const reply = await register(email, password, displayName);
      if (reply.email_verification_sent) {
        setNotice({ email, required: reply.email_verification_required });
        setBusy(false);
      } else {
        navigate(next ?? "/onboarding", { replace: true });
      }
    } catch (err) {
      console.error("Failed to register:", err);
      const key = registerErrorKey(err, (k) => t.has(k));
      setError(t.has(key) ? t(key) : t("errors.fallback"));
      setBusy(false);
    }
  }

  if (notice) return <RegisterNotice email={notice.email} required={notice.required} next={next} />;

  const startOptions = { nextPath: next, failurePath: buildRegisterFailurePath(next) };
  const passwordType = showPasswords ? "text" : "password";

  return (
    <AuthFormShell
      below={
        <div className="space-y-2">
          <p>
            {t("loginPrompt")}{" "}
            <Link
              to={next ? `/login?next=${encodeURIComponent(next)}` : "/login"}
              className={linkClass}
              data-testid="login-link"
            >
              {t("loginLink")}
            </Link>
          </p>
          <p className="text-xs text-stone-500 dark:text-stone-400">
            {t("termsPrefix")}
            <Link to="/terms" className={linkClass}>
              {t("terms")}
            </Link>
            {t("termsJoiner")}
            <Link to="/privacy" className={linkClass}>
              {t("privacy")}
            </Link>
          </p>
        </div>
      }
    >
      <p className="text-center text-lg font-semibold">{t("subtitle")}</p>
      <ThirdPartyButtons
        appleLabel={t("appleButton")}
        googleLabel={t("googleButton")}
        divider={t("divider")}
        onApple={() => startAppleLogin(startOptions)}
        onGoogle={() => startGoogleLogin(startOptions)}
      />
      <AuthForm className="space-y-3" onSubmit={onSubmit}>
        {error ? (
          <div
            role="alert"
            data-testid="register-error"
            className="rounded-xl bg-red-50 p-3 text-sm text-red-700 dark:bg-red-950 dark:text-red-200"
          >
            {error}
          </div>
        ) : null}
        <AdornedInput
          className={fieldClass}
          id="register-name"
          name="display_name"
          required
          autoComplete="name"
          aria-label={t("displayNamePlaceholder")}
          placeholder={t("displayNamePlaceholder")}
          value={displayName}
          onChange={(e) => setDisplayName(e.target.value)}
        />
        <AdornedInput
          className={fieldClass}
          id="register-email"
          name="email"
          type="email"
          required
          autoComplete="email"
          aria-label={t("emailPlaceholder")}
          placeholder={t("emailPlaceholder")}
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <AdornedInput
          className={fieldClass}
          id="register-password"
          name="password"
          type={passwordType}
          required
          autoComplete="new-password"
          aria-label={t("passwordPlaceholder")}
          placeholder={t("passwordPlaceholder")}
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          rightAdornment={
            <PasswordToggle
              shown={showPasswords}
              onToggle={() => setShowPasswords((v) => !v)}
              label={t("passwordPlaceholder")}
            />
          }
        />
        <AdornedInput
          className={fieldClass}
          id="register-confirm"
          name="confirm_password"
          type={passwordType}
          required
          autoComplete="new-password"
          aria-label={t("confirmPasswordPlaceholder")}
          placeholder={t("confirmPasswordPlaceholder")}
          value={confirm}
          onChange={(e) => setConfirm(e.target.value)}
        />
        <PrimaryButton type="submit" disabled={busy} data-testid="register-submit">
          {busy ? t("submitLoading") : t("submit")}
        </PrimaryButton>
      </AuthForm>
    </AuthFormShell>
  );
}
