import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import clsx from "clsx";
import { reviewApi } from "@/api";
import { AchievementsCard, type ReviewAchievement } from "./AchievementsCard";
import {
  CompanionSessionsCard,
  FocusTrendChart,
  HighlightsCard,
  StrategySuggestionCard,
  StuckReasonsCard,
  TraitRadarChart,
  WeekSelector,
  type ReviewCompanionSession,
} from "./cards";
import { JourneyReviewPanel, type JourneyWeeklyReviewData } from "./JourneyReviewPanel";
import { enqueueAchievementUnlocks, replayAchievementUnlock } from "./unlocks";
import { LoadErrorPanel } from "@/components/load-error/LoadErrorPanel";

interface WeeklyReviewData {
  focus_trend?: {
    daily_data?: { date: string; day_of_week: string; focus_minutes: number }[];
    peak_day?: string | null;
  };
  strategy_suggestions?: { id: string; title: string; description: string; is_applied: boolean }[];
  trait_radar?: Record<string, unknown>;
  stuck_reasons?: { reason: string; label: string; percentage: number }[];
  highlights?: { id: string; title: string; description: string; icon: string; color: string }[];
  companion_sessions?: ReviewCompanionSession[];
  achievements?: ReviewAchievement[];
  total_focus_hours?: number;
  tasks_defeated?: number;
  new_achievements?: ReviewAchievement[];
}

export function ReviewPage() {
  const t = useTranslations("ReviewPage");
  const [weekOffset, setWeekOffset] = useState(0);
  const [periodOffset, setPeriodOffset] = useState(0);
  const [review, setReview] = useState<WeeklyReviewData | null>(null);
  const [journeyReview, setJourneyReview] = useState<JourneyWeeklyReviewData | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [tab, setTab] = useState<"overview" | "journeys">("overview");
  const generation = useRef(0);
  // The texts follow the language; a change of language does not reload.
  const tRef = useRef(t);
  tRef.current = t;

  const load = useCallback(async (offset: number) => {
    const gen = ++generation.current;
    setLoading(true);
    setError(null);
    const [weekly, journeys] = await Promise.allSettled([
      reviewApi.getWeeklyReview(offset),
      reviewApi.getJourneyWeeklyReview(0),
    ]);
    if (gen !== generation.current) return;
    if (journeys.status === "fulfilled") setJourneyReview(journeys.value as JourneyWeeklyReviewData);
    else {
      console.error("Failed to load journey review:", journeys.reason);
      setJourneyReview(null);
    }
    if (weekly.status === "fulfilled") {
      const data = weekly.value as WeeklyReviewData;
      setReview(data);
      if (data.new_achievements?.length)
        enqueueAchievementUnlocks(data.new_achievements as unknown as Record<string, unknown>[]);
    } else {
      console.error("Failed to load review data:", weekly.reason);
      setError(tRef.current("loadError"));
    }
    setLoading(false);
  }, []);

  useEffect(() => {
    void load(weekOffset);
  }, [load, weekOffset]);

  const hasJourneys = journeyReview?.has_data === true;
  useEffect(() => {
    if (!hasJourneys) setTab("overview");
  }, [hasJourneys]);

  let body: React.ReactNode;
  if (loading)
    body = (
      <p className="py-16 text-center text-sm text-stone-500" data-testid="review-loading">
        {t("loading")}
      </p>
    );
  else if (error || !review)
    body = <LoadErrorPanel error={error} retryLabel={t("retry")} onRetry={() => void load(weekOffset)} />;
  else if (tab === "journeys" && hasJourneys)
    body = <JourneyReviewPanel data={journeyReview!} period={periodOffset === 0 ? "week" : "month"} />;
  else
    body = (
      <div className="grid gap-4 lg:grid-cols-2" data-testid="review-overview">
        <div className="lg:col-span-2">
          <FocusTrendChart dailyData={review.focus_trend?.daily_data ?? []} peakDay={review.focus_trend?.peak_day} />
        </div>
        <StrategySuggestionCard
          suggestions={review.strategy_suggestions ?? []}
          onApply={(ids) => {
            console.info("Applied strategies:", ids);
            void load(weekOffset);
          }}
        />
        <TraitRadarChart data={(review.trait_radar ?? {}) as never} />
        <StuckReasonsCard reasons={review.stuck_reasons ?? []} />
        <HighlightsCard highlights={review.highlights ?? []} />
        <div className="lg:col-span-2">
          <CompanionSessionsCard sessions={review.companion_sessions ?? []} />
        </div>
        <div className="lg:col-span-2">
          <AchievementsCard
            achievements={review.achievements ?? []}
            totalFocusHours={review.total_focus_hours ?? 0}
            tasksDefeated={review.tasks_defeated ?? 0}
            newAchievementsCount={review.new_achievements?.length ?? 0}
            onSelectAchievement={(a) => replayAchievementUnlock(a as unknown as Record<string, unknown>)}
          />
        </div>
      </div>
    );

  return (
    <div className="space-y-5">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex flex-wrap items-center gap-3">
          <h1
            className="text-2xl font-semibold tracking-tight text-stone-900 dark:text-stone-50"
            data-testid="page-title"
          >
            {t("title")}
          </h1>
          <div className="flex gap-1">
            <TabButton active={tab === "overview"} onClick={() => setTab("overview")}>
              {t("tabs.overview")}
            </TabButton>
            {hasJourneys ? (
              <TabButton active={tab === "journeys"} onClick={() => setTab("journeys")} testId="tab-journeys">
                {t("tabs.journeys")}
              </TabButton>
            ) : null}
          </div>
        </div>
        {tab === "journeys" && hasJourneys ? (
          <WeekSelector weekOffset={periodOffset} onChange={setPeriodOffset} variant="period" />
        ) : (
          <WeekSelector weekOffset={weekOffset} onChange={setWeekOffset} variant="history" />
        )}
      </div>
      {body}
    </div>
  );
}

function TabButton({
  active,
  onClick,
  children,
  testId,
}: {
  active: boolean;
  onClick: () => void;
  children: React.ReactNode;
  testId?: string;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      data-testid={testId}
      className={clsx(
        "rounded-full px-3 py-1 text-sm",
        active
          ? "bg-amber-500 font-semibold text-stone-950"
          : "text-stone-600 hover:bg-stone-100 dark:text-stone-300 dark:hover:bg-stone-800",
      )}
    >
      {children}
    </button>
  );
}
