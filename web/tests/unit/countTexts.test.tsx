// Counts in the weekly and journey review, as a person reads them in each language: the count's
// word takes the singular where the language uses it (English and Spanish for 1, French for 0 and
// 1; Chinese has one form), also where the word is a separate text beside the number.
import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { loadMessages } from "@/locale/catalogs";
import { JourneyReviewPanel, type JourneyWeeklyReviewData } from "@/pages/review/JourneyReviewPanel";
import { AchievementsCard, type ReviewAchievement } from "@/pages/review/AchievementsCard";

const COUNTS = [0, 1, 2, 5, 21];
const SINGULAR: Record<string, number[]> = { "en-US": [1], "zh-CN": [], "fr-FR": [0, 1], "es-ES": [1] };

// Per language and text: the singular and the plural form, "#" standing for the count.
type Forms = [singular: string, plural: string];
const EXPECTED: Record<string, Record<string, Forms>> = {
  "en-US": {
    stages: ["# stage", "# stages"],
    riskJourneys: ["# journey", "# journeys"],
    reduceScope: [
      "# check-in is waiting and the last record was # day ago.",
      "# check-ins are waiting and the last record was # days ago.",
    ],
    progressStale: ["Stage A has # check-in waiting.", "Stage A has # check-ins waiting."],
    actionsDone: ["# action done", "# actions done"],
    daysToGo: ["# day to go", "# days to go"],
    unlocked: ["# unlocked ·", "# unlocked ·"],
  },
  "zh-CN": {
    stages: ["# 个阶段", "# 个阶段"],
    riskJourneys: ["# 段旅程", "# 段旅程"],
    reduceScope: ["有 # 次打卡在等待，上次记录是 # 天前。", "有 # 次打卡在等待，上次记录是 # 天前。"],
    progressStale: ["“Stage A”有 # 次打卡在等待", "“Stage A”有 # 次打卡在等待"],
    actionsDone: ["完成 # 个行动", "完成 # 个行动"],
    daysToGo: ["还差 # 天", "还差 # 天"],
    unlocked: ["# 个已点亮 ·", "# 个已点亮 ·"],
  },
  "fr-FR": {
    stages: ["# étape", "# étapes"],
    riskJourneys: ["# parcours", "# parcours"],
    reduceScope: [
      "# point d'étape attend et le dernier suivi date de # jour.",
      "# points d'étape attendent et le dernier suivi date de # jours.",
    ],
    progressStale: ["Stage A a # point d'étape en attente.", "Stage A a # points d'étape en attente."],
    actionsDone: ["# action faite", "# actions faites"],
    daysToGo: ["Encore # jour", "Encore # jours"],
    unlocked: ["# débloqué ·", "# débloqués ·"],
  },
  "es-ES": {
    stages: ["# etapa", "# etapas"],
    riskJourneys: ["# trayecto", "# trayectos"],
    reduceScope: [
      "Hay # seguimiento pendiente y el último registro fue hace # día.",
      "Hay # seguimientos pendientes y el último registro fue hace # días.",
    ],
    progressStale: ["Stage A tiene # seguimiento pendiente.", "Stage A tiene # seguimientos pendientes."],
    actionsDone: ["# acción hecha", "# acciones hechas"],
    daysToGo: ["Falta # día", "Faltan # días"],
    unlocked: ["# desbloqueado ·", "# desbloqueados ·"],
  },
};

// A review in which every figure is `n`: one journey at risk with n check-ins waiting, its last
// record n days ago and n actions done this week.
function journeyReview(n: number): JourneyWeeklyReviewData {
  return {
    has_data: true,
    stats: { active_journeys: 1, active_stages: n, risk_journeys: n, checkin_completion_rate: 0.5 },
    journeys: [
      {
        id: "j1",
        title: "Run a 10k",
        status: "active",
        risk_level: "high",
        risk_reason: "progress_stale",
        latest_record_age_days: n,
        checkin_completion_rate: 0.5,
        pending_checkin_count: n,
        progress_percent: 10,
        current_stage_title: "Stage A",
        trend_points: [
          { week_start: "2026-12-14", action_completed_count: n, checkin_completed_count: 0, checkin_total_count: 1 },
        ],
      },
    ],
  };
}

// n unlocked achievements and one locked achievement with n days to go.
function achievements(n: number): ReviewAchievement[] {
  const locked = { id: "locked", icon: "*", title: "Streak", description: "", is_unlocked: false };
  const unlocked = Array.from({ length: n }, (_, i) => ({
    ...locked,
    id: `a${i}`,
    is_unlocked: true,
    progress: 1,
    target: 1,
    unit: "times",
  }));
  return [...unlocked, { ...locked, progress: 3, target: 3 + n, unit: "days" }];
}

function renderIn(locale: string, messages: Record<string, unknown>, node: React.ReactNode): string {
  const { container, unmount } = render(
    <IntlProvider locale={locale} messages={messages} timeZone="UTC" onError={(e) => expect.fail(e.message)}>
      {node}
    </IntlProvider>,
  );
  // The trend's hover texts count too.
  const texts = [container.textContent ?? "", ...[...container.querySelectorAll("title")].map((t) => t.textContent)];
  unmount();
  return texts.join("\n").replace(/\s+/g, " ");
}

describe("count texts of the reviews", () => {
  for (const locale of Object.keys(EXPECTED)) {
    it(`take the forms of ${locale} for ${COUNTS.join(", ")}`, async () => {
      const messages = await loadMessages(locale);
      for (const n of COUNTS) {
        const shown =
          renderIn(locale, messages, <JourneyReviewPanel data={journeyReview(n)} />) +
          renderIn(
            locale,
            messages,
            <AchievementsCard
              achievements={achievements(n)}
              totalFocusHours={0}
              tasksDefeated={0}
              onSelectAchievement={() => undefined}
            />,
          );
        for (const [what, forms] of Object.entries(EXPECTED[locale])) {
          const form = forms[SINGULAR[locale].includes(n) ? 0 : 1];
          expect(shown, `${what} ${n}`).toContain(form.replaceAll("#", String(n)));
        }
      }
    });
  }
});
