import { useTranslations } from "use-intl";
import { BrandLogo, PrimaryButton } from "@/components/ui/pieces";

// The landing card.
export default function WelcomePage() {
  const t = useTranslations("WelcomePage");
  const product = useTranslations("Metadata")("siteName");
  return (
    <main className="flex min-h-screen items-center justify-center bg-amber-50 p-6 dark:bg-stone-950">
      <div className="w-full max-w-sm space-y-6 rounded-3xl bg-white p-8 text-center shadow-xl dark:bg-stone-900">
        <div className="flex justify-center">
          <BrandLogo size="lg" />
        </div>
        <p className="text-sm font-medium text-amber-700 dark:text-amber-300">Norvanta</p>
        <h1 className="text-2xl font-semibold">{product}</h1>
        <p className="text-sm text-stone-600 dark:text-stone-300">{t("tagline")}</p>
        <a href="/onboarding" className="block">
          <PrimaryButton type="button">{t("enter")}</PrimaryButton>
        </a>
        <a href="/login" className="block text-sm text-amber-700 hover:underline dark:text-amber-300">
          {t("haveAccount")}
        </a>
        <div className="flex justify-center gap-4 text-xs text-stone-500">
          <a href="/privacy" className="hover:underline">
            {t("privacy")}
          </a>
          <a href="/terms" className="hover:underline">
            {t("terms")}
          </a>
        </div>
      </div>
    </main>
  );
}
