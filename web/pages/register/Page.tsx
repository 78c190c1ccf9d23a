import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { useAuth } from "@/app/auth/AuthProvider";
import { GlassInput, PrimaryButton } from "@/app/ui/pieces";
import { AuthForm, AuthFormShell } from "../auth-forms/AuthFormShell";
import { useSafeNext } from "../auth-forms/useSafeNext";

// Registration. The full page (password rules, verification notice) comes with the sign-in pages' work.
export default function RegisterPage() {
  const t = useTranslations("AuthRegister");
  const { register } = useAuth();
  const navigate = useNavigate();
  const next = useSafeNext();
  const [displayName, setDisplayName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [error, setError] = useState<string | undefined>();
  const [busy, setBusy] = useState(false);

  async function onSubmit(e: FormEvent) {
    e.preventDefault();
    if (password !== confirm) {
      setError(t("errors.passwordMismatch"));
      return;
    }
    setError(undefined);
    setBusy(true);
    try {
      const reply = await register(email, password, displayName);
      navigate(reply.user ? (next ?? "/today") : "/login", { replace: true });
    } catch (err) {
      console.error("Failed to register:", err);
      setError(err instanceof Error && err.message ? err.message : t("errors.fallback"));
      setBusy(false);
    }
  }

  return (
    <AuthFormShell>
      <p className="text-center text-sm text-stone-600 dark:text-stone-300">{t("subtitle")}</p>
      <AuthForm className="space-y-4" onSubmit={onSubmit}>
        {error ? (
          <div role="alert" className="rounded-lg bg-red-50 p-3 text-sm text-red-700 dark:bg-red-950 dark:text-red-200">
            {error}
          </div>
        ) : null}
        <GlassInput id="register-name" name="display_name" required placeholder={t("displayNamePlaceholder")} value={displayName} onChange={(e) => setDisplayName(e.target.value)} />
        <GlassInput id="register-email" name="email" type="email" required placeholder={t("emailPlaceholder")} value={email} onChange={(e) => setEmail(e.target.value)} />
        <GlassInput id="register-password" name="password" type="password" required minLength={8} placeholder={t("passwordPlaceholder")} value={password} onChange={(e) => setPassword(e.target.value)} />
        <GlassInput id="register-confirm" name="confirm_password" type="password" required placeholder={t("confirmPasswordPlaceholder")} value={confirm} onChange={(e) => setConfirm(e.target.value)} />
        <PrimaryButton type="submit" disabled={busy} data-testid="register-submit">
          {busy ? t("submitLoading") : t("submit")}
        </PrimaryButton>
      </AuthForm>
      <p className="text-center text-sm">
        {t("loginPrompt")}{" "}
        <a href={next ? `/login?next=${encodeURIComponent(next)}` : "/login"} className="text-amber-700 hover:underline dark:text-amber-300">
          {t("loginLink")}
        </a>
      </p>
    </AuthFormShell>
  );
}
