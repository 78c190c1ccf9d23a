import { useState } from "react";
import { Link } from "react-router";
import { useLocale, useTranslations } from "use-intl";
import clsx from "clsx";
import { Radio, RadioGroup } from "@/components/ui/RadioGroup";
import { Check, Info, Sun, Target, Timer, TrendingUp, Zap } from "lucide-react";
import { sessionMoment } from "@/components/companion/sessionMoment";
import { reviewApi } from "@/api";
import {
  RADAR_AXES,
  RADAR_LABELS,
  RADAR_LABEL_POINTS,
  RADAR_RINGS,
  focusBar,
  focusScale,
  radarExtremes,
  radarPoint,
  radarValuePoints,
  type RadarAxis,
} from "./reviewRules";
import { Button } from "@/components/ui/Button";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

export const card =
  "rounded-3xl border border-amber-100 bg-white p-5 shadow-sm dark:border-stone-800 dark:bg-stone-900";
const h2 = "text-base font-semibold text-stone-900 dark:text-stone-50";

export function WeekSelector({
  weekOffset,
  onChange,
  variant = "history",
}: {
  weekOffset: number;
  onChange: (n: number) => void;
  variant?: "history" | "period";
}) {
  const t = useTranslations("WeekSelector");
  const options: [number, string][] = [
    [0, t("thisWeek")],
    [1, variant === "period" ? t("monthly") : t("lastWeek")],
  ];
  return (
    <RadioGroup
      label={t("label")}
      className="inline-flex rounded-full bg-stone-100 p-1 dark:bg-stone-800"
      data-testid="week-selector"
    >
      {options.map(([value, label]) => (
        <Radio
          key={value}
          checked={weekOffset === value}
          onClick={() => weekOffset !== value && onChange(value)}
          className={clsx(
            "rounded-full px-3 py-1 text-sm",
            weekOffset === value
              ? "bg-white font-semibold text-stone-900 shadow-sm dark:bg-stone-700 dark:text-stone-50"
              : "text-stone-600 dark:text-stone-300",
          )}
        >
          {label}
        </Radio>
      ))}
    </RadioGroup>
  );
}

const SHADES = ["#fde68a", "#fcd34d", "#fbbf24", "#f59e0b", "#d97706"];
const DAY_KEYS: Record<string, string> = {
  Mon: "mon",
  Tue: "tue",
  Wed: "wed",
  Thu: "thu",
  Fri: "fri",
  Sat: "sat",
  Sun: "sun",
};

export function FocusTrendChart({
  dailyData,
  peakDay,
}: {
  dailyData: { date: string; day_of_week: string; focus_minutes: number }[];
  peakDay?: string | null;
}) {
  const t = useTranslations("FocusTrendChart");
  const scale = focusScale(dailyData);
  const n = Math.max(1, dailyData.length);
  const slot = 100 / n;
  return (
    <section className={card} data-testid="focus-trend">
      <h2 className={h2}>{t("title")}</h2>
      <svg
        viewBox="0 0 100 60"
        className="mt-4 h-40 w-full"
        preserveAspectRatio="none"
        role="img"
        aria-label={t("title")}
      >
        {dailyData.map((d, i) => {
          const bar = focusBar(d.focus_minutes, scale);
          const height = (bar.height / 100) * 56;
          return (
            <rect
              key={d.date}
              x={i * slot + slot * 0.2}
              y={58 - height}
              width={slot * 0.6}
              height={height}
              rx={1.5}
              fill={SHADES[bar.shade]}
              stroke={d.date === peakDay ? "#b45309" : "none"}
              strokeWidth={0.6}
            >
              <title>{t("tooltip", { minutes: d.focus_minutes })}</title>
            </rect>
          );
        })}
      </svg>
      <div
        className="mt-2 grid text-center text-xs text-stone-500"
        style={{ gridTemplateColumns: `repeat(${n}, minmax(0, 1fr))` }}
      >
        {dailyData.map((d) => (
          <span key={d.date} className={clsx(d.date === peakDay && "font-semibold text-amber-700")}>
            {DAY_KEYS[d.day_of_week] ? t(`days.${DAY_KEYS[d.day_of_week]}`) : d.day_of_week}
            {d.date === peakDay ? <span className="block text-[10px]">{t("peak")}</span> : null}
          </span>
        ))}
      </div>
    </section>
  );
}

export function StrategySuggestionCard({
  suggestions,
  onApply,
}: {
  suggestions: { id: string; title: string; description: string; is_applied: boolean }[];
  onApply: (ids: string[]) => void;
}) {
  const t = useTranslations("StrategySuggestionCard");
  const [selected, setSelected] = useState(() => new Set(suggestions.filter((s) => s.is_applied).map((s) => s.id)));
  const [sending, setSending] = useState(false);
  const toggle = (id: string) =>
    setSelected((prev) => {
      const next = new Set(prev);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  // The chosen strategies are applied once per press.
  const { run: applyOnce } = useOneAtATime();
  const applyNow = async () => {
    const ids = suggestions.map((s) => s.id).filter((id) => selected.has(id));
    setSending(true);
    try {
      await reviewApi.applyStrategies(ids);
      onApply(ids);
    } catch (e) {
      console.error("Failed to apply strategies:", e);
    } finally {
      setSending(false);
    }
  };
  const apply = () => applyOnce(() => applyNow());
  return (
    <section className={card} data-testid="strategy-card">
      <h2 className={h2}>{t("title")}</h2>
      <ul className="mt-3 space-y-2">
        {suggestions.map((s) => (
          <li key={s.id}>
            <button
              type="button"
              role="checkbox"
              aria-checked={selected.has(s.id)}
              onClick={() => toggle(s.id)}
              className="flex w-full items-start gap-3 rounded-2xl border border-stone-100 px-3 py-2 text-left hover:bg-stone-50 dark:border-stone-800 dark:hover:bg-stone-800"
            >
              <span
                className={clsx(
                  "mt-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded-md border",
                  selected.has(s.id) ? "border-amber-500 bg-amber-500 text-stone-950" : "border-stone-300",
                )}
              >
                {selected.has(s.id) ? <Check className="h-3.5 w-3.5" /> : null}
              </span>
              <span className="min-w-0">
                <span className="block text-sm font-medium text-stone-900 dark:text-stone-100">{s.title}</span>
                <span className="block text-xs text-stone-500">{s.description}</span>
              </span>
            </button>
          </li>
        ))}
      </ul>
      <Button
        type="button"
        disabled={sending || selected.size === 0}
        onClick={() => void apply()}
        className="mt-3 px-4 py-2 text-sm"
      >
        {sending ? t("applying") : t("apply")}
      </Button>
    </section>
  );
}

export function TraitRadarChart({
  data,
}: {
  data: Partial<Record<RadarAxis, number | null>> & { strength?: string; weakness?: string };
}) {
  const t = useTranslations("TraitRadarChart");
  const pts = (f: number) => RADAR_AXES.map((_, i) => radarPoint(i, f).join(",")).join(" ");
  const values = radarValuePoints(data);
  const extremes = radarExtremes(data);
  return (
    <section className={card} data-testid="trait-radar">
      <div className="flex items-center justify-between">
        <h2 className={h2}>{t("title")}</h2>
        <button type="button" title={t("infoTitle")} aria-label={t("infoTitle")} className="text-stone-400">
          <Info className="h-4 w-4" />
        </button>
      </div>
      <svg
        viewBox="-40 0 280 200"
        className="mx-auto mt-2 h-64 w-full max-w-sm overflow-visible"
        role="img"
        aria-label={t("title")}
      >
        {RADAR_RINGS.map(([f, opacity]) => (
          <polygon key={f} points={pts(f)} fill="none" stroke="#e7e5e4" strokeOpacity={opacity} />
        ))}
        {RADAR_AXES.map((_, i) => {
          const [x, y] = radarPoint(i, 1);
          return <line key={i} x1={100} y1={100} x2={x} y2={y} stroke="#e7e5e4" />;
        })}
        <polygon
          points={values.map((p) => p.join(",")).join(" ")}
          fill="#f59e0b"
          fillOpacity={0.25}
          stroke="#d97706"
          strokeWidth={1.5}
          data-testid="radar-values"
        />
        {values.map(([x, y], i) => (
          <circle key={i} cx={x} cy={y} r={3} fill="#d97706" />
        ))}
        {RADAR_AXES.map((axis, i) => (
          <text
            key={axis}
            x={RADAR_LABEL_POINTS[i][0]}
            y={RADAR_LABEL_POINTS[i][1]}
            textAnchor="middle"
            dominantBaseline="middle"
            fontSize={9}
            fill="#78716c"
          >
            {t(RADAR_LABELS[axis])}
          </text>
        ))}
      </svg>
      <div className="mt-2 space-y-1 text-sm text-stone-600 dark:text-stone-300">
        <p>
          <span className="font-medium">{t("summary.strength")}</span>{" "}
          {extremes ? t(RADAR_LABELS[extremes.strength]) : data.strength}
        </p>
        <p>
          <span className="font-medium">{t("summary.weakness")}</span>{" "}
          {extremes ? t(RADAR_LABELS[extremes.weakness]) : data.weakness}
        </p>
      </div>
    </section>
  );
}

const REASON_KEYS: Record<string, string> = {
  start_difficulty: "reasons.startDifficulty",
  distraction: "reasons.distraction",
  time_underestimate: "reasons.timeUnderestimate",
  unclear_next_step: "reasons.unclearNextStep",
  overwhelmed: "reasons.overwhelmed",
};
const REASON_COLOURS: Record<string, string> = {
  start_difficulty: "bg-amber-400",
  distraction: "bg-rose-400",
  time_underestimate: "bg-sky-400",
  unclear_next_step: "bg-violet-400",
  overwhelmed: "bg-emerald-400",
};

export function StuckReasonsCard({ reasons }: { reasons: { reason: string; label: string; percentage: number }[] }) {
  const t = useTranslations("StuckReasonsCard");
  return (
    <section className={card} data-testid="stuck-reasons">
      <h2 className={h2}>{t("title")}</h2>
      {!reasons.length ? (
        <p className="mt-3 text-sm text-stone-500">{t("empty")}</p>
      ) : (
        <ul className="mt-3 space-y-3">
          {reasons.map((r) => {
            const key = REASON_KEYS[r.reason];
            return (
              <li key={r.reason}>
                <div className="flex justify-between text-sm">
                  <span>{key ? t(key) : r.label}</span>
                  <span className="font-medium">{r.percentage}%</span>
                </div>
                <div className="mt-1 h-2 rounded-full bg-stone-100 dark:bg-stone-800">
                  <div
                    className={clsx("h-2 rounded-full", REASON_COLOURS[r.reason] ?? "bg-stone-400")}
                    style={{ width: `${Math.max(0, Math.min(100, r.percentage))}%` }}
                  />
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

const ICONS = { zap: Zap, timer: Timer, sun: Sun, target: Target, trending_up: TrendingUp };
const COLOURS: Record<string, string> = {
  blue: "bg-sky-100 text-sky-700",
  green: "bg-emerald-100 text-emerald-700",
  orange: "bg-orange-100 text-orange-700",
  purple: "bg-violet-100 text-violet-700",
  red: "bg-rose-100 text-rose-700",
};

export function HighlightsCard({
  highlights,
}: {
  highlights: { id: string; title: string; description: string; icon: string; color: string }[];
}) {
  const t = useTranslations("HighlightsCard");
  return (
    <section className={card} data-testid="highlights">
      <h2 className={h2}>{t("title")}</h2>
      {!highlights.length ? (
        <p className="mt-3 text-sm text-stone-500">{t("empty")}</p>
      ) : (
        <ul className="mt-3 space-y-3">
          {highlights.map((h) => {
            const Icon = ICONS[h.icon as keyof typeof ICONS] ?? Zap;
            return (
              <li key={h.id} className="flex gap-3">
                <span
                  className={clsx(
                    "flex h-9 w-9 shrink-0 items-center justify-center rounded-xl",
                    COLOURS[h.color] ?? COLOURS.blue,
                  )}
                >
                  <Icon className="h-4 w-4" />
                </span>
                <span className="min-w-0">
                  <span className="block text-sm font-medium text-stone-900 dark:text-stone-100">{h.title}</span>
                  <span className="block text-xs text-stone-500">{h.description}</span>
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

export interface ReviewCompanionSession {
  session_id: string;
  mode: string;
  started_at?: string | null;
  ended_at?: string | null;
  final_summary?: string | null;
  running_summary?: string | null;
  focus_arc?: string | null;
  progress_signal_count?: number;
  friction_signal_count?: number;
  attention_shift_count?: number;
  trajectory_segments?: { title: string; created_at: string }[];
}

export function CompanionSessionsCard({ sessions }: { sessions: ReviewCompanionSession[] }) {
  const t = useTranslations("CompanionSessionsCard");
  const locale = useLocale();
  const fmt = (v?: string | null) => sessionMoment(v, locale) ?? t("state.inProgress");
  return (
    <section className={card} data-testid="companion-sessions">
      <h2 className={h2}>{t("title")}</h2>
      <p className="text-sm text-stone-500">{t("description")}</p>
      {!sessions.length ? (
        <p className="mt-3 text-sm text-stone-500">{t("state.empty")}</p>
      ) : (
        <div className="mt-3 space-y-3">
          {sessions.map((s) => (
            <article
              key={s.session_id}
              className="space-y-2 rounded-2xl border border-stone-100 p-4 dark:border-stone-800"
            >
              <div className="flex flex-wrap items-center gap-2 text-xs">
                <span className="rounded-full bg-amber-100 px-2 py-0.5 font-medium text-amber-800">
                  {s.mode === "interactive" ? t("mode.interactive") : t("mode.record")}
                </span>
                <span className="text-stone-500">
                  {fmt(s.started_at)} - {fmt(s.ended_at)}
                </span>
              </div>
              <div className="flex items-center justify-between text-xs">
                <span className="font-medium text-stone-700 dark:text-stone-200">{t("summaryLabel")}</span>
                <Link
                  to={`/review/companion/${encodeURIComponent(s.session_id)}?back=%2Freview`}
                  className="font-medium text-amber-700"
                >
                  {t("viewDetail")}
                </Link>
              </div>
              <p className="text-sm text-stone-600 dark:text-stone-300">
                {s.final_summary || s.running_summary || t("state.noSummary")}
              </p>
              {s.focus_arc ? (
                <p className="text-xs text-stone-500">
                  {t("focusArcLabel")} {s.focus_arc} · {t("counts.progress", { count: s.progress_signal_count ?? 0 })} ·{" "}
                  {t("counts.friction", { count: (s.friction_signal_count ?? 0) + (s.attention_shift_count ?? 0) })}
                </p>
              ) : null}
              {s.trajectory_segments?.length ? (
                <div className="flex flex-wrap items-center gap-1.5 text-xs">
                  <span className="text-stone-500">{t("trajectoryLabel")}</span>
                  {s.trajectory_segments.slice(0, 3).map((seg, i) => (
                    <span key={i} className="rounded-full bg-stone-100 px-2 py-0.5 dark:bg-stone-800">
                      {seg.title}
                    </span>
                  ))}
                </div>
              ) : null}
            </article>
          ))}
        </div>
      )}
    </section>
  );
}
