import { useEffect, useState, type FormEvent } from "react";
import { Link, useNavigate } from "react-router";
import { Lock } from "lucide-react";
import { useTranslations } from "use-intl";
import { authApi } from "@/api/operations/auth";
import { AdornedInput, PrimaryButton } from "@/components/ui/pieces";
import { AuthForm, AuthFormShell } from "@/components/auth-forms/AuthFormShell";
import { BackLink, linkClass } from "@/components/auth-forms/BackLink";
import { FailureMark, InlineSpinner, SuccessMark } from "@/components/auth-forms/marks";
import { PasswordToggle } from "@/components/auth-forms/PasswordToggle";
import { useMountedSearchParams } from "@/components/auth-forms/useSafeNext";
import {
  afterReset,
  afterTokenCheck,
  initialResetState,
  RESET_NAMESPACE,
  submissionProblem,
  type ResetNote,
  type ResetState,
} from "./resetFlow";

export default function ResetPasswordPage() {
  const t = useTranslations(RESET_NAMESPACE);
  const textOf = (note: ResetNote | undefined) => (note ? ("key" in note ? t(note.key) : note.text) : null);
  const params = useMountedSearchParams();
  const token = params ? params.get("token") : null;
  const navigate = useNavigate();
  const [state, setState] = useState<ResetState>({ phase: "validating" });
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [shown, setShown] = useState(false);

  useEffect(() => {
    if (!params) return;
    const start = initialResetState(token);
    setState(start);
    if (start.phase !== "validating" || !token) return;
    let current = true;
    authApi.validateResetToken(token).then(
      (value) => current && setState(afterTokenCheck({ ok: true, value })),
      (error) => {
        console.error("Failed to validate reset token:", error);
        if (current) setState(afterTokenCheck({ ok: false, error }));
      },
    );
    return () => {
      current = false;
    };
  }, [params, token]);

  async function onSubmit(e: FormEvent) {
    e.preventDefault();
    if (state.phase !== "ready") return;
    const problem = submissionProblem(password, confirm, token);
    if (problem || !token) {
      setState({ ...state, inline: problem });
      return;
    }
    const before: ResetState = { ...state, inline: undefined };
    setState({ ...before, phase: "submitting" });
    try {
      const value = await authApi.resetPassword(token, password);
      setState(afterReset(before, { ok: true, value }));
    } catch (error) {
      console.error("Failed to reset password:", error);
      setState(afterReset(before, { ok: false, error }));
    }
  }

  const above = <BackLink to="/login">{t("backToLogin")}</BackLink>;

  if (state.phase === "validating") {
    return (
      <AuthFormShell logo={false} above={above}>
        <div className="space-y-3 py-6 text-center" data-testid="reset-validating">
          <div className="flex justify-center text-amber-500">
            <InlineSpinner className="h-10 w-10 border-4" />
          </div>
          <h1 className="text-xl font-semibold">{t("validatingTitle")}</h1>
          <p className="text-sm text-stone-600 dark:text-stone-300">{t("validatingDescription")}</p>
        </div>
      </AuthFormShell>
    );
  }

  if (state.phase === "success") {
    return (
      <AuthFormShell logo={false} above={above}>
        <div className="space-y-4 text-center" data-testid="reset-success">
          <SuccessMark />
          <h1 className="text-2xl font-semibold">{t("successTitle")}</h1>
          <p className="text-sm text-stone-600 dark:text-stone-300">{t("successDescription")}</p>
          <PrimaryButton type="button" onClick={() => navigate("/login")}>
            {t("backToLogin")}
          </PrimaryButton>
        </div>
      </AuthFormShell>
    );
  }

  if (state.phase === "error") {
    return (
      <AuthFormShell logo={false} above={above}>
        <div className="space-y-4 text-center" data-testid="reset-error">
          <FailureMark />
          <h1 className="text-2xl font-semibold">{t("errorTitle")}</h1>
          <p className="text-sm text-stone-700 dark:text-stone-200" data-testid="reset-error-text">
            {textOf(state.error)}
          </p>
          <PrimaryButton type="button" onClick={() => navigate("/forgot-password")}>
            {t("requestAgain")}
          </PrimaryButton>
          <Link to="/login" className={`${linkClass} inline-block text-sm`}>
            {t("backToLogin")}
          </Link>
        </div>
      </AuthFormShell>
    );
  }

  const submitting = state.phase === "submitting";
  const type = shown ? "text" : "password";
  return (
    <AuthFormShell logo={false} above={above}>
      <div className="space-y-2 text-center">
        <div className="flex justify-center">
          <span className="flex h-14 w-14 items-center justify-center rounded-full bg-amber-100 text-amber-700 dark:bg-amber-900/40 dark:text-amber-300">
            <Lock className="h-7 w-7" aria-hidden="true" />
          </span>
        </div>
        <h1 className="text-2xl font-semibold">{t("formTitle")}</h1>
        {state.email ? (
          <p className="break-all text-sm text-stone-600 dark:text-stone-300" data-testid="reset-account">
            {t("account", { email: state.email })}
          </p>
        ) : null}
      </div>
      <AuthForm className="space-y-4" onSubmit={onSubmit}>
        <label className="block space-y-1" htmlFor="reset-password">
          <span className="text-sm font-medium">{t("newPasswordLabel")}</span>
          <AdornedInput
            id="reset-password"
            name="new_password"
            type={type}
            required
            autoComplete="new-password"
            disabled={submitting}
            placeholder={t("newPasswordPlaceholder")}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
            rightAdornment={
              <PasswordToggle shown={shown} onToggle={() => setShown((v) => !v)} label={t("newPasswordLabel")} />
            }
          />
        </label>
        <label className="block space-y-1" htmlFor="reset-confirm">
          <span className="text-sm font-medium">{t("confirmLabel")}</span>
          <AdornedInput
            id="reset-confirm"
            name="confirm_password"
            type={type}
            required
            autoComplete="new-password"
            disabled={submitting}
            placeholder={t("confirmPlaceholder")}
            value={confirm}
            onChange={(e) => setConfirm(e.target.value)}
          />
        </label>
        {state.inline ? (
          <p role="alert" className="text-sm text-red-600 dark:text-red-300" data-testid="reset-inline-error">
            {textOf(state.inline)}
          </p>
        ) : null}
        <PrimaryButton
          type="submit"
          disabled={submitting}
          data-testid="reset-submit"
          className="inline-flex items-center justify-center gap-2"
        >
          {submitting ? (
            <>
              <InlineSpinner />
              {t("submitting")}
            </>
          ) : (
            t("submit")
          )}
        </PrimaryButton>
        <p className="text-center text-xs text-stone-500 dark:text-stone-400">{t("footnote")}</p>
      </AuthForm>
    </AuthFormShell>
  );
}
