import { Link, useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { PrimaryButton } from "@/components/ui/pieces";
import { AuthFormShell } from "@/components/auth-forms/AuthFormShell";
import { linkClass } from "@/components/auth-forms/BackLink";
import { SuccessMark } from "@/components/auth-forms/marks";

/** Shown after a registration that sent a verification mail. */
export function RegisterNotice({
  email,
  required,
  next,
}: {
  email: string;
  required: boolean;
  next: string | undefined;
}) {
  const t = useTranslations("AuthRegister");
  const navigate = useNavigate();
  return (
    <AuthFormShell logo={false}>
      <div className="space-y-4 text-center" data-testid="register-notice">
        <SuccessMark />
        <h1 className="text-2xl font-semibold">{t("success.title")}</h1>
        <p className="text-sm text-stone-700 dark:text-stone-200">
          {t("success.description", { email })} {required ? t("success.requiredNotice") : t("success.optionalNotice")}
        </p>
        <p className="rounded-xl bg-amber-50 p-3 text-xs text-stone-600 dark:bg-stone-800 dark:text-stone-300">
          {t("success.tip")}
        </p>
        {required ? null : (
          <PrimaryButton
            type="button"
            data-testid="register-continue"
            onClick={() => navigate(next ?? "/onboarding", { replace: true })}
          >
            {t("success.continue")}
          </PrimaryButton>
        )}
        <p className="text-sm">
          <Link
            to={next ? `/login?next=${encodeURIComponent(next)}` : "/login"}
            className={linkClass}
            data-testid="register-back-to-login"
          >
            {t("success.backToLogin")}
          </Link>
        </p>
      </div>
    </AuthFormShell>
  );
}
