import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { useAuth } from "@/app/auth/AuthProvider";
import { toast } from "@/app/toast/store";
import { GlassInput, PrimaryButton } from "@/app/ui/pieces";
import { ApiError } from "@/api/ApiError";
import { AuthForm, AuthFormShell } from "../auth-forms/AuthFormShell";
import { useSafeNext } from "../auth-forms/useSafeNext";

// Email sign-in. The full page (third-party buttons, error table) comes with the sign-in pages' work.
export default function LoginPage() {
  const t = useTranslations("AuthLogin");
  const { login } = useAuth();
  const navigate = useNavigate();
  const next = useSafeNext();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);

  async function onSubmit(e: FormEvent) {
    e.preventDefault();
    setBusy(true);
    try {
      await login(email, password);
      navigate(next ?? "/today", { replace: true });
    } catch (err) {
      console.error("Failed to sign in:", err);
      const key = err instanceof ApiError && err.status === 401 ? "errors.invalidCredentials" : "errors.fallback";
      toast({ title: t("errors.title"), description: t(key), variant: "destructive" });
      setBusy(false);
    }
  }

  return (
    <AuthFormShell>
      <h1 className="text-center text-2xl font-semibold">{t("title")}</h1>
      <AuthForm className="space-y-4" onSubmit={onSubmit}>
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
        <div className="space-y-1">
          <GlassInput
            id="login-password"
            name="password"
            type="password"
            required
            autoComplete="current-password"
            label={t("passwordLabel")}
            placeholder={t("passwordPlaceholder")}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
          <a href="/forgot-password" className="text-xs text-amber-700 hover:underline dark:text-amber-300">
            {t("forgotPassword")}
          </a>
        </div>
        <PrimaryButton type="submit" disabled={busy} data-testid="login-submit">
          {busy ? t("submitLoading") : t("submit")}
        </PrimaryButton>
      </AuthForm>
      <p className="text-center text-sm">
        {t("signupPrompt")}{" "}
        <a href={next ? `/register?next=${encodeURIComponent(next)}` : "/register"} className="text-amber-700 hover:underline dark:text-amber-300">
          {t("signupLink")}
        </a>
      </p>
    </AuthFormShell>
  );
}
