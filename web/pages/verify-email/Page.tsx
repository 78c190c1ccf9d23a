import { useEffect, useRef, useState } from "react";
import { Link, useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { authApi } from "@/api/operations/auth";
import { PrimaryButton } from "@/components/ui/pieces";
import { AuthFormShell } from "@/components/auth-forms/AuthFormShell";
import { BackLink, linkClass } from "@/components/auth-forms/BackLink";
import { FailureMark, InlineSpinner, SuccessMark } from "@/components/auth-forms/marks";
import { useMountedSearchParams } from "@/components/auth-forms/useSafeNext";
import { afterVerification, initialVerifyState, type VerifyMessage, type VerifyState } from "./verifyFlow";

export default function VerifyEmailPage() {
  const t = useTranslations("VerifyEmailPage");
  const params = useMountedSearchParams();
  const token = params ? params.get("token") : null;
  const navigate = useNavigate();
  const [state, setState] = useState<VerifyState>({ phase: "loading" });
  // A token can be used once: a re-run of the effect waits for the same request.
  const request = useRef<{ token: string; answer: Promise<{ ok: boolean; email?: string }> } | null>(null);

  useEffect(() => {
    if (!params) return;
    const start = initialVerifyState(token);
    setState(start);
    if (start.phase !== "loading" || !token) return;
    let current = true;
    if (request.current?.token !== token) request.current = { token, answer: authApi.verifyEmail(token) };
    request.current.answer.then(
      (value) => current && setState(afterVerification({ ok: true, value })),
      (error) => {
        console.error("Failed to verify email:", error);
        if (current) setState(afterVerification({ ok: false, error }));
      },
    );
    return () => {
      current = false;
    };
  }, [params, token]);

  const text = (m: VerifyMessage) => ("key" in m ? t(m.key) : m.text);
  const above = <BackLink to="/login">{t("backToLogin")}</BackLink>;

  return (
    <AuthFormShell logo={false} above={above}>
      {state.phase === "loading" ? (
        <div className="space-y-3 py-6 text-center" data-testid="verify-loading">
          <div className="flex justify-center text-amber-500">
            <InlineSpinner className="h-10 w-10 border-4" />
          </div>
          <h1 className="text-xl font-semibold">{t("verifyingTitle")}</h1>
          <p className="text-sm text-stone-600 dark:text-stone-300">{t("verifyingDescription")}</p>
        </div>
      ) : state.phase === "success" ? (
        <div className="space-y-4 text-center" data-testid="verify-success">
          <SuccessMark />
          <h1 className="text-2xl font-semibold">{t("successTitle")}</h1>
          <p className="text-sm text-stone-700 dark:text-stone-200">{text(state.message)}</p>
          {state.email ? (
            <p className="break-all text-sm text-stone-500 dark:text-stone-400">
              {t("emailLabel", { email: state.email })}
            </p>
          ) : null}
          <PrimaryButton type="button" data-testid="verify-start-using" onClick={() => navigate("/login")}>
            {t("startUsing")}
          </PrimaryButton>
        </div>
      ) : (
        <div className="space-y-4 text-center" data-testid="verify-error">
          <FailureMark />
          <h1 className="text-2xl font-semibold">{t("errorTitle")}</h1>
          <p className="text-sm text-stone-700 dark:text-stone-200" data-testid="verify-error-text">
            {text(state.message)}
          </p>
          <PrimaryButton type="button" onClick={() => navigate("/login")}>
            {t("backToLogin")}
          </PrimaryButton>
          <p className="text-xs text-stone-500 dark:text-stone-400">
            {t("resendHintPrefix")}
            <Link to="/login" className={linkClass}>
              {t("resendHintLink")}
            </Link>
            {t("resendHintSuffix")}
          </p>
        </div>
      )}
    </AuthFormShell>
  );
}
