import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Mail } from "lucide-react";
import { useTranslations } from "use-intl";
import { authApi } from "@/api/operations/auth";
import { toast } from "@/components/toast/store";
import { GlassInput, PrimaryButton } from "@/components/ui/pieces";
import { AuthForm, AuthFormShell } from "@/components/auth-forms/AuthFormShell";
import { BackLink } from "@/components/auth-forms/BackLink";
import { InlineSpinner, SuccessMark } from "@/components/auth-forms/marks";

const secondaryButton =
  "w-full rounded-xl border border-stone-200 px-5 py-3 text-sm font-semibold text-stone-700 hover:bg-stone-50 dark:border-stone-700 dark:text-stone-200 dark:hover:bg-stone-800";

export default function ForgotPasswordPage() {
  const t = useTranslations("AuthForgotPassword");
  const navigate = useNavigate();
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [sent, setSent] = useState(false);

  async function onSubmit(e: FormEvent) {
    e.preventDefault();
    if (busy) return;
    setBusy(true);
    try {
      await authApi.forgotPassword(email);
      setSent(true);
    } catch (err) {
      console.error("Failed to request a password reset:", err);
      const description = err instanceof Error ? err.message : t("errorDescription");
      toast({ title: t("errorTitle"), description, variant: "destructive" });
    } finally {
      setBusy(false);
    }
  }

  if (sent) {
    return (
      <AuthFormShell logo={false}>
        <div className="space-y-4 text-center" data-testid="forgot-sent">
          <SuccessMark />
          <h1 className="text-2xl font-semibold">{t("success.title")}</h1>
          <p className="text-sm text-stone-600 dark:text-stone-300">{t("success.sentMessage")}</p>
          <PrimaryButton type="button" onClick={() => navigate("/login")}>
            {t("success.backToLogin")}
          </PrimaryButton>
          <button
            type="button"
            className={secondaryButton}
            data-testid="forgot-try-another"
            onClick={() => {
              setEmail("");
              setSent(false);
            }}
          >
            {t("success.tryAnother")}
          </button>
        </div>
      </AuthFormShell>
    );
  }

  return (
    <AuthFormShell logo={false} above={<BackLink to="/login">{t("backToLogin")}</BackLink>}>
      <div className="space-y-2 text-center">
        <div className="flex justify-center">
          <span className="flex h-14 w-14 items-center justify-center rounded-full bg-amber-100 text-amber-700 dark:bg-amber-900/40 dark:text-amber-300">
            <Mail className="h-7 w-7" aria-hidden="true" />
          </span>
        </div>
        <h1 className="text-2xl font-semibold">{t("title")}</h1>
        <p className="text-sm text-stone-600 dark:text-stone-300">{t("subtitle")}</p>
      </div>
      <AuthForm className="space-y-4" onSubmit={onSubmit}>
        <GlassInput
          id="forgot-email"
          name="email"
          type="email"
          required
          autoComplete="email"
          label={t("emailLabel")}
          placeholder={t("emailPlaceholder")}
          value={email}
          onChange={(e) => setEmail(e.target.value)}
        />
        <PrimaryButton
          type="submit"
          disabled={busy}
          data-testid="forgot-submit"
          className="inline-flex items-center justify-center gap-2"
        >
          {busy ? (
            <>
              <InlineSpinner />
              {t("submitLoading")}
            </>
          ) : (
            t("submit")
          )}
        </PrimaryButton>
      </AuthForm>
    </AuthFormShell>
  );
}
