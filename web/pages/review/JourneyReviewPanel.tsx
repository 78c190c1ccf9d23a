import { useMemo, useState } from "react";
import { useLocale, useTranslations } from "use-intl";
import clsx from "clsx";
import { Select } from "@/components/layer";
import { AlertTriangle, ArrowUpRight, BarChart3, Clock, ShieldAlert, TrendingDown, TrendingUp } from "lucide-react";
import { card } from "./cards";
import {
  buildAlerts,
  buildSuggestions,
  checkinTile,
  combinedSeries,
  scopeOf,
  trendBarHeight,
  trendScale,
  type Period,
  type ReviewJourney,
} from "./journeyReviewRules";
import { formatLocalizedDateTime } from "@/locale/format";

export interface JourneyWeeklyReviewData {
  has_data?: boolean;
  journeys?: ReviewJourney[];
  stats?: {
    active_journeys?: number;
    active_stages?: number;
    risk_journeys?: number;
    checkin_completion_rate?: number;
  };
}

function shortDate(text: string, locale: string): string | null {
  return formatLocalizedDateTime(text, locale, { month: "numeric", day: "numeric" }) ?? null;
}

export function JourneyReviewPanel({ data, period = "week" }: { data: JourneyWeeklyReviewData; period?: Period }) {
  const t = useTranslations("JourneyReview");
  const locale = useLocale();
  const [selected, setSelected] = useState("all");
  const journeys = useMemo(() => data.journeys ?? [], [data.journeys]);
  const stats = data.stats ?? {};
  const num = (n: number) => new Intl.NumberFormat(locale).format(n);
  const scope = useMemo(() => scopeOf(journeys, selected), [journeys, selected]);
  const series = useMemo(() => combinedSeries(scope), [scope]);
  const tile = checkinTile(series, period, stats.checkin_completion_rate ?? 0);
  const noStage = t("fallback.noStage");
  const suggestions = buildSuggestions(scope, noStage);
  const alerts = buildAlerts(scope, noStage);
  const scale = trendScale(series);
  const atRisk = (stats.risk_journeys ?? 0) > 0;

  return (
    <div className="space-y-4" data-testid="journey-review">
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        <Tile label={t("stats.activeJourneys")} value={num(stats.active_journeys ?? 0)}>
          <span
            className={clsx(
              "inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-[11px]",
              atRisk ? "bg-rose-100 text-rose-700" : "bg-emerald-100 text-emerald-700",
            )}
          >
            {atRisk ? <AlertTriangle className="h-3 w-3" /> : <TrendingUp className="h-3 w-3" />}
            {atRisk ? t("status.atRisk") : t("status.stable")}
          </span>
        </Tile>
        <Tile
          label={t("stats.activeStages")}
          value={`${num(stats.active_stages ?? 0)}${t("units.stageCount", { count: stats.active_stages ?? 0 })}`}
        />
        <Tile
          label={t("stats.risks")}
          value={`${num(stats.risk_journeys ?? 0)}${t("units.riskJourneyCount", { count: stats.risk_journeys ?? 0 })}`}
        />
        <Tile label={t("stats.checkinRate")} value={`${num(Math.round(tile.rate * 100))}%`} testId="checkin-rate">
          {tile.change !== undefined ? (
            <span
              className={clsx(
                "inline-flex items-center gap-1 text-xs",
                tile.change >= 0 ? "text-emerald-700" : "text-rose-700",
              )}
              data-testid="checkin-change"
            >
              {tile.change >= 0 ? <TrendingUp className="h-3 w-3" /> : <TrendingDown className="h-3 w-3" />}
              {tile.change >= 0 ? "+" : ""}
              {num(Math.round(tile.change * 100))}%
            </span>
          ) : null}
        </Tile>
      </div>

      <section className={card}>
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h2 className="text-base font-semibold text-stone-900 dark:text-stone-50">{t("trend.title")}</h2>
          <Select
            layer="review-journey-select"
            label={t("trend.journeyFilter")}
            value={selected}
            onValueChange={setSelected}
            options={[
              { value: "all", label: t("trend.filterAll") },
              ...journeys.map((j) => ({ value: j.id, label: j.title })),
            ]}
            testId="journey-select"
            className="h-9 w-auto max-w-[16rem] rounded-xl py-1.5"
          />
        </div>
        {!series.length ? (
          <p className="mt-4 text-sm text-stone-500">{t("trend.empty")}</p>
        ) : (
          <>
            <svg
              viewBox={`0 0 ${series.length * 20} 52`}
              className="mt-4 h-40 w-full"
              preserveAspectRatio="none"
              role="img"
              aria-label={t("trend.title")}
            >
              {series.map((p, i) => {
                const date = shortDate(p.week_start, locale) ?? p.week_start;
                const a = (trendBarHeight(p.action_completed_count, scale) / 100) * 50;
                const c = (trendBarHeight(p.checkin_completed_count, scale) / 100) * 50;
                return (
                  <g key={i}>
                    <title>
                      {t("trend.tooltip", {
                        date,
                        actionCount: p.action_completed_count,
                        checkinCount: p.checkin_completed_count,
                        checkinTotal: p.checkin_total_count,
                      })}
                    </title>
                    <rect x={i * 20 + 4} y={51 - a} width={5.5} height={a} rx={1} fill="#f59e0b" />
                    <rect x={i * 20 + 10.5} y={51 - c} width={5.5} height={c} rx={1} fill="#0ea5e9" />
                  </g>
                );
              })}
            </svg>
            <div
              className="mt-1 grid text-center text-[11px] text-stone-500"
              style={{ gridTemplateColumns: `repeat(${series.length}, minmax(0, 1fr))` }}
            >
              {series.map((p, i) => (
                <span key={i}>
                  {shortDate(p.week_start, locale) ?? `#${i + 1}`}
                  {i === series.length - 1 ? ` ${t("trend.currentWeek")}` : ""}
                </span>
              ))}
            </div>
            <div className="mt-3 flex gap-4 text-xs text-stone-600 dark:text-stone-300">
              <span className="inline-flex items-center gap-1.5">
                <span className="h-2.5 w-2.5 rounded-sm bg-amber-500" />
                {t("trend.legendAction")}
              </span>
              <span className="inline-flex items-center gap-1.5">
                <span className="h-2.5 w-2.5 rounded-sm bg-sky-500" />
                {t("trend.legendCheckin")}
              </span>
            </div>
          </>
        )}
      </section>

      <div className="grid gap-4 lg:grid-cols-2">
        <section className={card} data-testid="journey-suggestions">
          <h2 className="text-base font-semibold text-stone-900 dark:text-stone-50">{t("suggestions.title")}</h2>
          {!suggestions.length ? (
            <div className="mt-3">
              <p className="text-sm font-medium">{t("suggestions.emptyTitle")}</p>
              <p className="text-sm text-stone-500">{t("suggestions.emptyDescription")}</p>
            </div>
          ) : (
            <ul className="mt-3 space-y-3">
              {suggestions.map((s) => (
                <li
                  key={s.id}
                  className={clsx(
                    "rounded-2xl p-4",
                    s.tone === "warning" ? "bg-amber-50 dark:bg-amber-950/30" : "bg-emerald-50 dark:bg-emerald-950/30",
                  )}
                  data-kind={s.kind}
                >
                  <p className="flex items-center gap-2 text-sm font-semibold text-stone-900 dark:text-stone-50">
                    {s.tone === "warning" ? (
                      <AlertTriangle className="h-4 w-4 text-amber-600" />
                    ) : (
                      <ArrowUpRight className="h-4 w-4 text-emerald-600" />
                    )}
                    {t(`suggestions.${s.kind}.title`, s.values)}
                  </p>
                  <p className="mt-1 text-sm text-stone-600 dark:text-stone-300">
                    {t(`suggestions.${s.kind}.body`, s.values)}
                  </p>
                  <button
                    type="button"
                    className="mt-2 rounded-xl bg-white px-3 py-1.5 text-sm font-medium text-stone-700 ring-1 ring-stone-200 dark:bg-stone-900 dark:text-stone-200 dark:ring-stone-700"
                  >
                    {t(`suggestions.${s.kind}.action`)}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </section>
        <section className={card} data-testid="journey-alerts">
          <h2 className="text-base font-semibold text-stone-900 dark:text-stone-50">{t("riskPool.title")}</h2>
          {!alerts.length ? (
            <p className="mt-3 text-sm text-stone-500">{t("riskPool.empty")}</p>
          ) : (
            <ul className="mt-3 space-y-3">
              {alerts.map((a) => {
                const Icon = a.kind === "disconnected" ? Clock : a.kind === "checkinDrop" ? BarChart3 : ShieldAlert;
                return (
                  <li
                    key={a.id}
                    className="flex gap-3 rounded-2xl border border-stone-100 p-3 dark:border-stone-800"
                    data-kind={a.kind}
                  >
                    <Icon className="mt-0.5 h-4 w-4 shrink-0 text-rose-600" />
                    <div className="min-w-0">
                      <p className="text-xs font-medium text-rose-700">{t(`riskPool.categories.${a.kind}`)}</p>
                      <p className="text-sm font-semibold text-stone-900 dark:text-stone-50">{a.journey.title}</p>
                      <p className="text-sm text-stone-600 dark:text-stone-300">
                        {t(`riskPool.items.${a.kind}.body`, a.values)}
                      </p>
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </section>
      </div>
    </div>
  );
}

function Tile({
  label,
  value,
  children,
  testId,
}: {
  label: string;
  value: string;
  children?: React.ReactNode;
  testId?: string;
}) {
  return (
    <div
      className="space-y-1 rounded-2xl border border-amber-100 bg-white px-4 py-3 dark:border-stone-800 dark:bg-stone-900"
      data-testid={testId}
    >
      <p className="text-xs text-stone-500">{label}</p>
      <p className="text-xl font-semibold text-stone-900 dark:text-stone-50">{value}</p>
      {children}
    </div>
  );
}
