import { Sparkles } from "lucide-react";
import { useTranslations } from "use-intl";

export function DecomposeLoadingBanner() {
  const t = useTranslations("TaskDecompose.loadingBanner");
  return (
    <div
      role="status"
      aria-live="polite"
      className="sticky top-2 z-20 flex items-center gap-3 rounded-2xl border border-amber-200 bg-amber-50/95 px-4 py-3 shadow-sm backdrop-blur dark:border-amber-800 dark:bg-amber-950/80"
      data-testid="decompose-banner"
    >
      <Sparkles className="h-5 w-5 animate-pulse text-amber-500" aria-hidden />
      <div>
        <p className="text-sm font-semibold text-amber-900 dark:text-amber-100">{t("title")}</p>
        <p className="text-xs text-amber-700 dark:text-amber-300">{t("subtitle")}</p>
      </div>
    </div>
  );
}
