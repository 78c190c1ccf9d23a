// Pure rules of the journey hub and the journey page: themes, the visible list and date fields.

export type JourneyTheme = "fitness" | "learning" | "work" | "life";
export type JourneyFilter = "recent" | "risk" | "paused";

export interface JourneySummary {
  id: string;
  title: string;
  description?: string | null;
  target_outcome?: string | null;
  category?: string | null;
  status?: string;
  risk_level?: string | null;
  pending_checkin_count?: number | null;
  pending_task_count?: number | null;
  latest_recorded_at?: string | null;
  current_stage?: { title?: string | null } | null;
  progress_percent?: number | null;
}

const THEME_KEYWORDS: readonly [JourneyTheme, readonly string[]][] = [
  ["fitness", ["运动", "健身", "训练", "跑步", "力量", "体重", "减脂", "增肌", "fitness", "gym", "run", "workout"]],
  ["learning", ["学习", "技能", "课程", "考试", "python", "读书", "论文", "study", "learn", "course", "skill"]],
  ["work", ["工作", "项目", "产品", "创业", "交付", "客户", "project", "launch", "delivery", "roadmap", "product"]],
];

const THEMES: readonly JourneyTheme[] = ["fitness", "learning", "work", "life"];

/** Theme guessed from the journey's own texts; the first keyword list that matches decides. */
export function inferJourneyTheme(j: {
  title?: string | null;
  target_outcome?: string | null;
  description?: string | null;
}): JourneyTheme {
  const text = [j.title ?? "", j.target_outcome ?? "", j.description ?? ""].join(" ").toLowerCase();
  for (const [theme, words] of THEME_KEYWORDS) if (words.some((w) => text.includes(w))) return theme;
  return "life";
}

/** Theme of a card: the journey's category when it names one, else the inferred theme. */
export function journeyCardTheme(j: JourneySummary): JourneyTheme {
  return THEMES.includes(j.category as JourneyTheme) ? (j.category as JourneyTheme) : inferJourneyTheme(j);
}

const RISK_RANK: Record<string, number> = { high: 3, medium: 2, low: 1 };

function timeOf(text: string | null | undefined): number {
  if (!text) return 0;
  const t = Date.parse(text);
  return Number.isNaN(t) ? 0 : t;
}

/** The journeys the hub shows for a query and a filter, in display order. */
export function visibleJourneys(
  journeys: readonly JourneySummary[],
  query: string,
  filter: JourneyFilter,
): JourneySummary[] {
  const q = query.trim().toLowerCase();
  let list = journeys.filter((j) => {
    if (!q) return true;
    const text = [j.title, j.description ?? "", j.target_outcome ?? "", j.current_stage?.title ?? ""]
      .join(" ")
      .toLowerCase();
    return text.includes(q);
  });
  if (filter === "paused") list = list.filter((j) => j.status === "paused");
  return list
    .map((j, i) => ({ j, i }))
    .sort((a, b) => {
      if (filter === "risk") {
        const r = (RISK_RANK[b.j.risk_level ?? ""] ?? 0) - (RISK_RANK[a.j.risk_level ?? ""] ?? 0);
        if (r) return r;
        const c = (b.j.pending_checkin_count ?? 0) - (a.j.pending_checkin_count ?? 0);
        if (c) return c;
      }
      if (a.j.status !== b.j.status && (a.j.status === "active" || b.j.status === "active"))
        return a.j.status === "active" ? -1 : 1;
      const t = timeOf(b.j.latest_recorded_at) - timeOf(a.j.latest_recorded_at);
      return t || a.i - b.i;
    })
    .map((x) => x.j);
}

export type CardStatusTile = {
  label: "stats.paused" | "stats.checkins" | "stats.risk" | "cards.stableProgress";
  value: string | number;
};

/** The one status tile of a card. */
export function cardStatusTile(j: JourneySummary): CardStatusTile {
  if (j.status === "paused") return { label: "stats.paused", value: "status.paused" };
  if ((j.pending_checkin_count ?? 0) > 0) return { label: "stats.checkins", value: j.pending_checkin_count! };
  if (j.risk_level === "high") return { label: "stats.risk", value: "risk.high" };
  return { label: "cards.stableProgress", value: "risk.low" };
}

/** True when the create trigger grew past the value last seen. */
export function triggerOpens(previous: number, next: number): boolean {
  return next > previous;
}

const pad = (n: number) => String(n).padStart(2, "0");

/** A stored timestamp as the value of a local date-time field ("" when absent or unparsable). */
export function toDateTimeField(value: string | null | undefined): string {
  if (!value) return "";
  const d = new Date(value);
  if (Number.isNaN(d.getTime())) return "";
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

/**
 * A local date-time field's text as sent to the service: the same wall-clock time with the user's
 * offset, so the service cannot read it as UTC. Texts that are not a field value pass unchanged.
 */
export function fromDateTimeField(text: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(text.trim());
  if (!m) return text.trim();
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4]), Number(m[5]));
  const off = -d.getTimezoneOffset();
  const sign = off >= 0 ? "+" : "-";
  const abs = Math.abs(off);
  return `${text.trim()}:00${sign}${pad(Math.floor(abs / 60))}:${pad(abs % 60)}`;
}

/** The stage selected after a load. */
export function selectStageAfterLoad(
  stages: readonly { id: string; status: string }[],
  selected: string | null,
): string | null {
  if (selected && stages.some((s) => s.id === selected)) return selected;
  return (stages.find((s) => s.status === "active") ?? stages[0])?.id ?? null;
}

/** The status the pause toggle sends. */
export function toggledJourneyStatus(status: string): "active" | "paused" {
  return status === "paused" ? "active" : "paused";
}
