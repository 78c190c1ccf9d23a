import { useCallback, useEffect, useRef, useState } from "react";
import { useParams } from "react-router";
import { useTranslations } from "use-intl";
import { Loader2 } from "lucide-react";
import { companionApi } from "@/api";
import { DesktopSidebar } from "@/components/nav/DesktopSidebar";
import { MobileBottomNav } from "@/components/nav/MobileBottomNav";
import { HistoryBackLink } from "@/components/ui/HistoryBackLink";
import { useStoredLanguage } from "@/components/main-frame/useStoredLanguage";
import { CompanionSessionDetailView, type CompanionDetail } from "./CompanionSessionDetailView";
import { LoadErrorPanel } from "@/components/load-error/LoadErrorPanel";

export default function Page() {
  const t = useTranslations("ReviewCompanionDetailPage");
  useStoredLanguage();
  const { id = "" } = useParams();
  const [detail, setDetail] = useState<CompanionDetail | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const tRef = useRef(t);
  tRef.current = t;

  const load = useCallback(async () => {
    if (!id) return;
    setLoading(true);
    setError(null);
    try {
      setDetail((await companionApi.getLinkedMessages(id, { includeAll: true })) as unknown as CompanionDetail);
    } catch (e) {
      console.error("Failed to load companion session detail:", e);
      setError(tRef.current("loadError"));
    } finally {
      setLoading(false);
    }
  }, [id]);

  useEffect(() => {
    void load();
  }, [load]);

  return (
    <div className="flex min-h-screen bg-stone-50/60 dark:bg-stone-950">
      <DesktopSidebar activeKey="review" />
      <main className="mx-auto w-full min-w-0 max-w-5xl flex-1 space-y-4 px-4 pb-28 pt-6 sm:px-6 md:pb-12 md:pt-10">
        <div className="text-sm font-medium text-stone-600 dark:text-stone-300">
          <HistoryBackLink fallbackHref="/review">{t("back")}</HistoryBackLink>
        </div>
        {loading ? (
          <p className="flex items-center justify-center gap-2 py-16 text-sm text-stone-500">
            <Loader2 className="h-4 w-4 animate-spin" />
            {t("loading")}
          </p>
        ) : error ? (
          <LoadErrorPanel error={error} retryLabel={t("retry")} onRetry={() => void load()} />
        ) : detail ? (
          <CompanionSessionDetailView detail={detail} />
        ) : null}
      </main>
      <MobileBottomNav activeKey="review" />
    </div>
  );
}
