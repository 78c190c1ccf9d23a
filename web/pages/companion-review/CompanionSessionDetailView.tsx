import { useLocale, useTranslations } from "use-intl";
import clsx from "clsx";
import { Camera, Mic, StickyNote } from "lucide-react";
import { sessionMoment } from "@/components/companion/sessionMoment";
import type { CompanionRecordType } from "@/components/companion/feed";
import {
  RECORD_TYPE_KEYS,
  detailCounts,
  detailRecords,
  eventBody,
  finalSummaryOf,
  focusArc,
  sourceText,
  type DetailEvent,
  type DetailRecord,
} from "./detailRules";

export interface CompanionDetail {
  session: {
    id: string;
    mode: string;
    source_page?: string;
    related_task_id?: string | null;
    started_at?: string | null;
    ended_at?: string | null;
  };
  events: DetailEvent[];
  summaries: { summary_type: string; content: string }[];
  linked_messages?: {
    link_id: string;
    relation_type: string;
    linked_at?: string | null;
    chat_message_id?: string | null;
    platform_message_id?: string | null;
    message?: { role?: string; content?: string } | null;
  }[];
}

const TYPE_COLOURS: Record<CompanionRecordType, string> = {
  user_intent: "bg-sky-100 text-sky-800",
  visual_context: "bg-indigo-100 text-indigo-800",
  visual_event: "bg-violet-100 text-violet-800",
  attention_shift: "bg-rose-100 text-rose-800",
  task_signal: "bg-amber-100 text-amber-800",
  task_context: "bg-orange-100 text-orange-800",
  progress_signal: "bg-emerald-100 text-emerald-800",
  friction_signal: "bg-red-100 text-red-800",
  next_step: "bg-teal-100 text-teal-800",
  mode_signal: "bg-stone-200 text-stone-800",
  summary_signal: "bg-lime-100 text-lime-800",
  trajectory_segment: "bg-cyan-100 text-cyan-800",
  generic: "bg-stone-100 text-stone-700",
};

const card = "rounded-3xl border border-amber-100 bg-white p-5 shadow-sm dark:border-stone-800 dark:bg-stone-900";

export function CompanionSessionDetailView({ detail }: { detail: CompanionDetail }) {
  const t = useTranslations("CompanionSessionDetailView");
  const locale = useLocale();
  const time = (v?: string | null) => sessionMoment(v, locale) ?? t("state.inProgress");
  const label = (type: CompanionRecordType) => t(`recordType.${RECORD_TYPE_KEYS[type]}`);
  const { session, events, summaries } = detail;
  const links = detail.linked_messages ?? [];
  const records = detailRecords(events);
  const counts = detailCounts(events, records);
  const arc = focusArc(records, label);
  const summary = finalSummaryOf(summaries);
  const sources = links.filter((l) => l.relation_type === "summary_source");
  const others = records.filter((r) => !["visual_event", "trajectory_segment", "task_context"].includes(r.recordType));
  const typeCounts = others.reduce<Map<CompanionRecordType, number>>(
    (m, r) => m.set(r.recordType, (m.get(r.recordType) ?? 0) + 1),
    new Map(),
  );

  const recordList = (list: DetailRecord[], empty: string, withMeta = false) =>
    list.length ? (
      <ul className="space-y-2">
        {list.map((r, i) => (
          <li key={i} className="rounded-2xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
            <div className="flex flex-wrap items-center gap-2">
              <span className={clsx("rounded-full px-2 py-0.5 text-xs", TYPE_COLOURS[r.recordType])}>
                {label(r.recordType)}
              </span>
              <span className="font-medium">{r.title ?? label(r.recordType)}</span>
              {withMeta
                ? (["segment_type", "focus_state"] as const).map((k) =>
                    typeof r.meta?.[k] === "string" && (r.meta[k] as string).trim() ? (
                      <span
                        key={k}
                        className="rounded-full bg-white px-2 py-0.5 text-xs text-stone-600 dark:bg-stone-900"
                      >
                        {(r.meta[k] as string).trim()}
                      </span>
                    ) : null,
                  )
                : null}
              <span className="ml-auto text-xs text-stone-500">{time(r.createdAt)}</span>
            </div>
            <p className="mt-1 break-words text-stone-600 dark:text-stone-300">
              {r.content ?? t("state.noStructuredContent")}
            </p>
          </li>
        ))}
      </ul>
    ) : (
      <p className="text-sm text-stone-500">{empty}</p>
    );

  return (
    <div className="space-y-4" data-testid="companion-detail">
      <section className={card}>
        <p className="text-xs font-medium uppercase tracking-wide text-amber-700">{t("header.badge")}</p>
        <h1 className="text-2xl font-semibold text-stone-900 dark:text-stone-50" data-testid="page-title">
          {t("header.title")}
        </h1>
        <p className="text-sm text-stone-500">{t("header.description")}</p>
        <div className="mt-3 flex flex-wrap gap-x-4 gap-y-1 text-sm text-stone-600 dark:text-stone-300">
          <span>{t("header.started", { value: time(session.started_at) })}</span>
          <span>{t("header.ended", { value: time(session.ended_at) })}</span>
          <span>{t("header.session", { id: session.id.slice(0, 8) })}</span>
        </div>
        <div className="mt-3 flex flex-wrap gap-2 text-xs">
          <Chip>{session.mode === "interactive" ? t("mode.interactive") : t("mode.record")}</Chip>
          <Chip>
            {session.source_page === "today"
              ? t("source.today")
              : session.source_page === "focus"
                ? t("source.focus")
                : t("source.standalone")}
          </Chip>
          {session.related_task_id ? (
            <Chip>{t("header.relatedTask", { id: session.related_task_id.slice(0, 8) })}</Chip>
          ) : null}
          <Chip>{t("header.events", { count: events.length })}</Chip>
          <Chip>{t("header.summarySources", { count: sources.length })}</Chip>
        </div>
      </section>
      <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-6">
        {(Object.keys(counts) as (keyof typeof counts)[]).map((k) => (
          <div
            key={k}
            className="rounded-2xl border border-amber-100 bg-white px-4 py-3 dark:border-stone-800 dark:bg-stone-900"
          >
            <p className="text-xs text-stone-500">{t(`stats.${k}`)}</p>
            <p className="text-xl font-semibold" data-testid={`count-${k}`}>
              {counts[k]}
            </p>
          </div>
        ))}
      </div>
      <div className="grid gap-4 lg:grid-cols-2">
        <Section title={t("sections.focusArc")}>
          {"arc" in arc ? (
            <>
              <p className="text-sm font-medium">{arc.arc}</p>
              <div className="mt-2 flex flex-wrap gap-1.5">
                {arc.chips.map((c, i) => (
                  <Chip key={i}>{c}</Chip>
                ))}
              </div>
            </>
          ) : (
            <p className="text-sm text-stone-600 dark:text-stone-300">{t(arc.key)}</p>
          )}
        </Section>
        <Section title={t("sections.finalSummary")}>
          <p className="whitespace-pre-wrap text-sm text-stone-600 dark:text-stone-300" data-testid="final-summary">
            {summary ?? t("state.noSummary")}
          </p>
        </Section>
        <Section title={t("sections.taskAnchor")}>
          {recordList(
            records.filter((r) => r.recordType === "task_context"),
            t("state.noTaskAnchor"),
          )}
        </Section>
        <Section title={t("sections.sessionTrajectory")}>
          {recordList(
            records.filter((r) => r.recordType === "trajectory_segment"),
            t("state.noTrajectory"),
            true,
          )}
        </Section>
        <Section title={t("sections.visualSegments")}>
          {recordList(
            records.filter((r) => r.recordType === "visual_event"),
            t("state.noVisualSegments"),
          )}
        </Section>
        <Section title={t("sections.structuredRecords")}>
          {others.length ? (
            <div className="mb-2 flex flex-wrap gap-1.5">
              {[...typeCounts].map(([type, n]) => (
                <span key={type} className={clsx("rounded-full px-2 py-0.5 text-xs", TYPE_COLOURS[type])}>
                  {label(type)} {n}
                </span>
              ))}
            </div>
          ) : null}
          {recordList(others, t("state.noStructuredRecords"))}
        </Section>
      </div>
      <Section title={t("sections.summarySources")}>
        {sources.length ? (
          <ul className="space-y-2">
            {sources.map((l) => {
              const role =
                l.message?.role === "assistant"
                  ? t("roles.assistant")
                  : l.message?.role === "user"
                    ? t("roles.user")
                    : t("roles.unresolved");
              const raw =
                l.message?.content || l.chat_message_id || l.platform_message_id || t("state.noSourceMessage");
              return (
                <li key={l.link_id} className="rounded-2xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
                  <div className="flex justify-between text-xs text-stone-500">
                    <span className="font-medium text-stone-700 dark:text-stone-200">{role}</span>
                    <span>{time(l.linked_at)}</span>
                  </div>
                  <p className="mt-1 break-words">{sourceText(raw) ?? t("state.noDisplayContent")}</p>
                </li>
              );
            })}
          </ul>
        ) : (
          <p className="text-sm text-stone-500">{t("state.noSummarySources")}</p>
        )}
      </Section>
      <Section title={t("sections.eventTimeline")}>
        {events.length ? (
          <ol className="space-y-2" data-testid="event-timeline">
            {events.map((e, i) => {
              const Icon =
                e.event_type === "transcript" ? Mic : e.event_type === "frame_observation" ? Camera : StickyNote;
              return (
                <li key={e.id ?? i} className="flex gap-3 rounded-2xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
                  <Icon className="mt-0.5 h-4 w-4 shrink-0 text-amber-600" />
                  <div className="min-w-0 flex-1">
                    <div className="flex flex-wrap gap-2 text-xs text-stone-500">
                      <span className="font-medium text-stone-700 dark:text-stone-200">{e.event_type}</span>
                      <span>{e.source}</span>
                      <span className="ml-auto">{time(e.created_at)}</span>
                    </div>
                    <pre className="mt-1 whitespace-pre-wrap break-words font-sans text-stone-600 dark:text-stone-300">
                      {eventBody(e)}
                    </pre>
                  </div>
                </li>
              );
            })}
          </ol>
        ) : (
          <p className="text-sm text-stone-500">{t("state.noEventTimeline")}</p>
        )}
      </Section>
    </div>
  );
}

function Chip({ children }: { children: React.ReactNode }) {
  return (
    <span className="rounded-full bg-stone-100 px-2.5 py-0.5 text-xs text-stone-700 dark:bg-stone-800 dark:text-stone-200">
      {children}
    </span>
  );
}

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className={card}>
      <h2 className="mb-3 text-base font-semibold text-stone-900 dark:text-stone-50">{title}</h2>
      {children}
    </section>
  );
}
