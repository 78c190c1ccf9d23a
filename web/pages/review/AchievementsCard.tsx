import { useTranslations } from "use-intl";
import clsx from "clsx";
import { accentOf, achievementBar, unitKey } from "./reviewRules";
import { card } from "./cards";
import { ProgressBar } from "@/components/ui/ProgressBar";

export interface ReviewAchievement {
  id: string;
  icon: string;
  title: string;
  description: string;
  is_unlocked: boolean;
  unlocked_at?: string | null;
  progress: number;
  target: number;
  unit: string;
  accent_color?: string;
}

const ACCENTS = {
  emerald: "border-emerald-200 bg-emerald-50 dark:border-emerald-900 dark:bg-emerald-950/40",
  sky: "border-sky-200 bg-sky-50 dark:border-sky-900 dark:bg-sky-950/40",
  amber: "border-amber-200 bg-amber-50 dark:border-amber-900 dark:bg-amber-950/40",
  rose: "border-rose-200 bg-rose-50 dark:border-rose-900 dark:bg-rose-950/40",
};
const BARS = { emerald: "bg-emerald-500", sky: "bg-sky-500", amber: "bg-amber-500", rose: "bg-rose-500" };

export function AchievementsCard({
  achievements,
  totalFocusHours,
  tasksDefeated,
  newAchievementsCount = 0,
  onSelectAchievement,
}: {
  achievements: ReviewAchievement[];
  totalFocusHours: number;
  tasksDefeated: number;
  newAchievementsCount?: number;
  onSelectAchievement: (a: ReviewAchievement) => void;
}) {
  const t = useTranslations("AchievementsCard");
  const unlocked = achievements.filter((a) => a.is_unlocked).length;
  // The unit word in the form for `count` ("1 day", "3 days").
  const unitWord = (u: string, count: number) => {
    const key = unitKey(u);
    return key ? t(key, { count }) : ` ${u.trim()}`;
  };
  const remaining = (count: number, u: string) => t("remaining", { count, unit: unitWord(u, count) });
  return (
    <section className={card} data-testid="achievements">
      <p className="text-xs font-medium uppercase tracking-wide text-amber-700">{t("eyebrow")}</p>
      <h2 className="text-xl font-semibold text-stone-900 dark:text-stone-50">
        {t("heading", { hours: totalFocusHours })}
      </h2>
      <p className="text-sm text-stone-500">{t("description")}</p>
      <div className="mt-3 grid grid-cols-3 gap-2 text-center">
        {[
          [t("stats.unlocked"), `${unlocked}/${achievements.length}`],
          [t("stats.recovered"), tasksDefeated],
          [t("stats.newUnlocked"), newAchievementsCount],
        ].map(([label, value]) => (
          <div key={String(label)} className="rounded-2xl bg-stone-50 px-2 py-2 dark:bg-stone-800">
            <p className="text-lg font-semibold">{value}</p>
            <p className="text-xs text-stone-500">{label}</p>
          </div>
        ))}
      </div>
      <p className="mt-3 text-xs text-stone-500">
        {unlocked}
        {t("summary.litSuffix", { count: unlocked })} · {Math.max(0, achievements.length - unlocked)}
        {t("summary.inProgressSuffix")}
      </p>
      <div className="mt-3 grid gap-3 sm:grid-cols-2">
        {achievements.map((a) => {
          const accent = accentOf(a.accent_color);
          return (
            <button
              key={a.id}
              type="button"
              onClick={() => a.is_unlocked && onSelectAchievement(a)}
              className={clsx(
                "space-y-2 rounded-2xl border p-3 text-left",
                ACCENTS[accent],
                !a.is_unlocked && "grayscale",
              )}
            >
              <div className="flex items-center justify-between">
                <span className="text-2xl">{a.icon}</span>
                <span className="rounded-full bg-white/70 px-2 py-0.5 text-[11px] font-medium dark:bg-stone-900/60">
                  {a.is_unlocked ? t("badge.unlocked") : t("badge.inProgress")}
                </span>
              </div>
              <p className="text-sm font-semibold text-stone-900 dark:text-stone-50">{a.title}</p>
              <p className="text-xs text-stone-600 dark:text-stone-300">{a.description}</p>
              <p className="text-xs text-stone-600 dark:text-stone-400">
                {t("progressLabel")} {a.progress}/{a.target}
                {unitWord(a.unit, a.target)}
              </p>
              <ProgressBar
                value={achievementBar(a.progress, a.target)}
                fill={BARS[accent]}
                track="bg-white/80 dark:bg-stone-800"
                className="h-1.5"
              />
              <p className="text-[11px] text-stone-600 dark:text-stone-400">
                {a.is_unlocked && a.unlocked_at
                  ? t("replayHint")
                  : remaining(Math.max(0, a.target - a.progress), a.unit)}
              </p>
            </button>
          );
        })}
      </div>
    </section>
  );
}
