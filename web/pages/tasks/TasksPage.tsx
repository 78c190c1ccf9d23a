// "/tasks": every task in five buckets, with counters, filters, a server-side search and paging.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import clsx from "clsx";
import { Loader2, RefreshCw, Search, X } from "lucide-react";
import { useNavigate } from "react-router";
import { useLocale, useTranslations } from "use-intl";
import { taskApi } from "@/api";
import { MainPageFrame } from "@/components/main-frame/MainPageFrame";
import { usePageRefreshRequest } from "@/lib/refresh/usePageRefreshRequest";
import { toast } from "@/components/toast/store";
import { keepClearOfToasts } from "@/components/toast/keepClear";
import { InboxTaskTabs } from "@/components/inbox-tabs/InboxTaskTabs";
import { buildTaskPageHref } from "@/components/links/taskHref";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import {
  TimelineSection,
  toTimelineTaskItem,
  type TimelineSectionData,
  type TimelineTaskItem,
} from "@/components/timeline";
import { formatLocalizedDateTime } from "@/locale/format";
import { handleTimelineTaskAiAssist } from "@/model/aiAssist";
import { normalizeTaskCompletion, taskDisplayStatus } from "@/model/tasks";
import type { AiQuickAction, Task } from "@/model/types";
import {
  BUCKETS,
  FILTERS,
  LOAD_REQUESTS,
  MORE_PAGE,
  canLoadMore,
  mergeById,
  searchStatuses,
  sectionsOf,
  sortBucket,
  timeLabelOf,
  type Bucket,
  type BucketState,
  type TaskFilter,
} from "./rules";

const PLAIN_LABELS = {
  waitingDecompose: "timeLabels.waitingDecompose",
  deferred: "timeLabels.deferred",
  archived: "timeLabels.archived",
  readyAnytime: "timeLabels.readyAnytime",
} as const;

const EMPTY: Record<Bucket, BucketState> = {
  active: { tasks: [], total: 0 },
  draft: { tasks: [], total: 0 },
  deferred: { tasks: [], total: 0 },
  completed: { tasks: [], total: 0 },
  archived: { tasks: [], total: 0 },
};

const FAB_IDS = { mobile: "aiFabMobile", desktop: "aiFabDesktop" };

export function TasksPage() {
  const t = useTranslations("TasksPage");
  const locale = useLocale();
  const navigate = useNavigate();
  const [buckets, setBuckets] = useState(EMPTY);
  const [loading, setLoading] = useState(true);
  const [refreshing, setRefreshing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [loadingMore, setLoadingMore] = useState<Partial<Record<Bucket, boolean>>>({});
  const [filter, setFilter] = useState<TaskFilter>("all");
  const [text, setText] = useState("");
  const query = useDeferredValue(text.trim());
  const [results, setResults] = useState<Task[]>([]);
  const [resultTotal, setResultTotal] = useState(0);
  const [searching, setSearching] = useState(false);
  const searchGeneration = useRef(0);
  const moreButtons = useRef<Partial<Record<Bucket, HTMLButtonElement | null>>>({});
  const queryRef = useRef(query);
  queryRef.current = query;
  const filterRef = useRef(filter);
  filterRef.current = filter;

  const fullLoad = useCallback(
    async (mode: "initial" | "refresh") => {
      if (mode === "refresh") setRefreshing(true);
      setError(null);
      try {
        const replies = await Promise.all(
          LOAD_REQUESTS.map(([, status, limit]) => taskApi.list({ status, limit, offset: 0 })),
        );
        const next = {} as Record<Bucket, BucketState>;
        for (const b of BUCKETS) {
          const mine = LOAD_REQUESTS.map((r, i) => [r, replies[i]!] as const).filter(([r]) => r[0] === b);
          next[b] = {
            tasks: sortBucket(mergeById(...mine.map(([, reply]) => reply.tasks ?? [])).map(normalizeTaskCompletion)),
            total: mine.reduce((sum, [, reply]) => sum + (reply.total ?? 0), 0),
          };
        }
        setBuckets(next);
        setLoadingMore({});
      } catch (err) {
        console.error("Failed to load tasks:", err);
        setError(t("errors.loadTasks"));
      } finally {
        setLoading(false);
        setRefreshing(false);
      }
    },
    [t],
  );
  useEffect(() => {
    void fullLoad("initial");
  }, [fullLoad]);

  // One search per query and filter; a reply of an older run is dropped.
  const runSearch = useCallback(
    async (failure: string) => {
      const generation = ++searchGeneration.current;
      const q = queryRef.current;
      if (!q) {
        setResults([]);
        setResultTotal(0);
        setSearching(false);
        return;
      }
      setSearching(true);
      setError(null);
      try {
        const reply = await taskApi.search({
          q,
          mode: "hybrid",
          status: searchStatuses(filterRef.current),
          limit: 100,
          offset: 0,
        });
        if (generation !== searchGeneration.current) return;
        setResults((reply.results ?? []).map((r) => normalizeTaskCompletion(r.task)));
        setResultTotal(reply.total ?? 0);
      } catch (err) {
        if (generation !== searchGeneration.current) return;
        console.error(failure, err);
        if (failure === "Failed to search tasks:") setResults([]);
        setError(t("errors.searchTasks"));
      } finally {
        if (generation === searchGeneration.current) setSearching(false);
      }
    },
    [t],
  );
  useEffect(() => {
    void runSearch("Failed to search tasks:");
  }, [query, filter, runSearch]);

  const refresh = useCallback(() => {
    if (queryRef.current) void runSearch("Failed to refresh task search:");
    else void fullLoad("refresh");
  }, [runSearch, fullLoad]);

  usePageRefreshRequest("tasks", refresh);
  const assistant = useAiHelperModalState({ onTasksChanged: refresh });

  const loadMore = async (bucket: Bucket) => {
    const state = buckets[bucket];
    if (loadingMore[bucket] || !canLoadMore(bucket, state)) return;
    setLoadingMore((m) => ({ ...m, [bucket]: true }));
    try {
      const reply = await taskApi.list({ status: bucket, limit: MORE_PAGE, offset: state.tasks.length });
      setBuckets((b) => ({
        ...b,
        [bucket]: {
          tasks: sortBucket(mergeById(b[bucket].tasks, (reply.tasks ?? []).map(normalizeTaskCompletion))),
          total: reply.total ?? b[bucket].total,
        },
      }));
    } catch (err) {
      console.error("Failed to load more " + bucket + " tasks:", err);
      toast({
        variant: "destructive",
        title: t("loadMore.failedTitle"),
        description: t(bucket === "completed" ? "loadMore.failedCompleted" : "loadMore.failedArchived"),
      });
      // The retry is the same button: it must not stay under the toast.
      keepClearOfToasts(moreButtons.current[bucket]);
    } finally {
      setLoadingMore((m) => ({ ...m, [bucket]: false }));
    }
  };

  const format = useCallback(
    (iso: string) =>
      formatLocalizedDateTime(iso, locale, { month: "numeric", day: "numeric", hour: "2-digit", minute: "2-digit" }),
    [locale],
  );
  const itemOf = useCallback(
    (task: Task): TimelineTaskItem => {
      const label = timeLabelOf(task, format);
      const text =
        label.kind === "completedAt"
          ? t("timeLabels.completedAt", { date: label.date })
          : label.kind === "time"
            ? label.text
            : t(PLAIN_LABELS[label.kind]);
      return toTimelineTaskItem(task, {
        status: taskDisplayStatus(task),
        timeLabel: text,
        aiRunningLabel: t("status.aiRunning"),
      });
    },
    [format, t],
  );

  const overall = BUCKETS.reduce((sum, b) => sum + buckets[b].total, 0);
  const sections: TimelineSectionData[] = useMemo(() => {
    if (query) {
      return results.length > 0
        ? [
            {
              title: t("search.sectionTitle", { total: resultTotal }),
              date: "search",
              tasks: results.map(itemOf),
              task_count: resultTotal,
              is_collapsed: false,
            },
          ]
        : [];
    }
    return sectionsOf(buckets, filter).map((s) => ({
      title: t(`filters.${s.key}`),
      date: s.key,
      tasks: s.tasks.map(itemOf),
      task_count: s.total,
      is_collapsed: s.collapsed,
    }));
  }, [query, results, resultTotal, buckets, filter, itemOf, t]);

  const action = (request: () => Promise<unknown>) =>
    request().then(
      () => refresh(),
      () => undefined,
    );
  const openTask = (id: string, autoFocusTitle = false) =>
    navigate(buildTaskPageHref(id, { sourcePage: "tasks", autoFocusTitle }));

  const emptyTitle = query ? t("empty.searchTitle") : filter === "all" ? t("empty.allTitle") : t("empty.filteredTitle");
  const emptyDescription = query
    ? t("empty.searchDescription")
    : filter === "all"
      ? t("empty.allDescription")
      : t("empty.filteredDescription");
  const busy = refreshing || searching;
  const cards: Array<[Bucket, number]> = [
    ["active", buckets.active.total],
    ["draft", buckets.draft.total],
    ["completed", buckets.completed.total],
    ["archived", buckets.archived.total],
  ];

  return (
    <MainPageFrame
      activeKey="inbox"
      fabIds={FAB_IDS}
      mainClassName="mx-auto w-full min-w-0 max-w-4xl flex-1 px-4 pb-28 pt-6 sm:px-6 sm:pb-56 md:pb-40 md:pt-10"
      adoptStoredLanguage={false}
      assistant={assistant}
    >
      <header className="space-y-4">
        <div className="flex items-center justify-between gap-3">
          <h1 className="text-2xl font-semibold tracking-tight" data-testid="page-title">
            {t("title", { total: overall })}
          </h1>
          <button
            type="button"
            disabled={busy}
            onClick={refresh}
            className="inline-flex shrink-0 items-center gap-1.5 rounded-full border border-stone-200 bg-white px-3 py-1.5 text-sm disabled:opacity-60 dark:border-stone-700 dark:bg-stone-900"
            data-testid="tasks-refresh"
          >
            <RefreshCw className={clsx("h-4 w-4", busy && "animate-spin")} />
            {busy ? t("refresh.refreshing") : t("refresh.idle")}
          </button>
        </div>
        <InboxTaskTabs active="tasks" taskCount={overall} />
      </header>

      <div className="mt-5 grid grid-cols-2 gap-2 sm:grid-cols-4">
        {cards.map(([b, total]) => (
          <button
            key={b}
            type="button"
            onClick={() => setFilter(b)}
            aria-pressed={filter === b}
            className={clsx(
              "rounded-2xl border bg-white p-3 text-left dark:bg-stone-900",
              filter === b
                ? "border-amber-400 ring-2 ring-amber-100 dark:ring-amber-900"
                : "border-stone-100 dark:border-stone-800",
            )}
            data-testid={`tasks-card-${b}`}
          >
            <p className="text-2xl font-semibold tabular-nums">{total}</p>
            <p className="text-xs text-stone-500">{t(`filters.${b}`)}</p>
          </button>
        ))}
      </div>

      <div className="mt-4 space-y-3">
        <label className="relative block">
          <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-stone-400" />
          <input
            value={text}
            onChange={(e) => setText(e.target.value)}
            placeholder={t("search.placeholder")}
            className="w-full rounded-full border border-stone-200 bg-white py-2.5 pl-9 pr-10 text-sm outline-none focus:ring-2 focus:ring-amber-200 dark:border-stone-700 dark:bg-stone-900"
            data-testid="tasks-search"
          />
          {text ? (
            <button
              type="button"
              onClick={() => setText("")}
              aria-label={t("search.clearAriaLabel")}
              className="absolute right-2 top-1/2 -translate-y-1/2 rounded-full p-1 text-stone-400 hover:text-stone-700"
            >
              <X className="h-4 w-4" />
            </button>
          ) : null}
        </label>
        {query ? <p className="text-xs text-stone-500">{t("search.resultCount", { total: resultTotal })}</p> : null}
        <div className="flex gap-2 overflow-x-auto pb-1">
          {FILTERS.map((f) => (
            <button
              key={f}
              type="button"
              onClick={() => setFilter(f)}
              aria-pressed={filter === f}
              className={clsx(
                "shrink-0 rounded-full px-3.5 py-1.5 text-sm font-medium",
                filter === f
                  ? "bg-stone-900 text-white dark:bg-amber-500 dark:text-stone-950"
                  : "bg-white text-stone-600 hover:bg-stone-100 dark:bg-stone-900 dark:text-stone-300",
              )}
              data-testid={`tasks-filter-${f}`}
            >
              {t(`filters.${f}`)}
            </button>
          ))}
        </div>
      </div>

      <div className="mt-5">
        {error && !loading ? (
          <div
            className="rounded-3xl border border-rose-200 bg-rose-50 p-6 text-center dark:border-rose-900 dark:bg-rose-950"
            role="alert"
            data-testid="tasks-error"
          >
            <p className="text-rose-700 dark:text-rose-300">{error}</p>
            <button
              type="button"
              onClick={() => void fullLoad("refresh")}
              className="mt-3 rounded-full bg-stone-900 px-4 py-1.5 text-sm text-white dark:bg-stone-100 dark:text-stone-900"
            >
              {t("retry")}
            </button>
          </div>
        ) : (
          <TimelineSection
            sections={sections}
            loading={query ? searching : loading}
            showOptimizeButton={false}
            emptyTitle={emptyTitle}
            emptyDescription={emptyDescription}
            renderSectionFooter={
              query
                ? undefined
                : (section) => {
                    const b = section.date as Bucket;
                    if (!canLoadMore(b, buckets[b] ?? { tasks: [], total: 0 })) return null;
                    const label = t(`filters.${b}`);
                    return (
                      <div className="flex items-center justify-between gap-3 px-1 py-2 text-xs text-stone-500">
                        <span>
                          {t("loadMore.progress", { loaded: buckets[b].tasks.length, total: buckets[b].total })}
                        </span>
                        <button
                          type="button"
                          disabled={loadingMore[b]}
                          onClick={() => void loadMore(b)}
                          className="inline-flex items-center gap-1 rounded-full border border-stone-200 px-3 py-1 font-medium text-stone-700 disabled:opacity-60 dark:border-stone-700 dark:text-stone-200"
                          data-testid={`tasks-more-${b}`}
                        >
                          {loadingMore[b] ? <Loader2 className="h-3.5 w-3.5 animate-spin" /> : null}
                          {loadingMore[b] ? t("loadMore.loading", { label }) : t("loadMore.cta", { label })}
                        </button>
                      </div>
                    );
                  }
            }
            onTaskClick={(task) => openTask(task.id)}
            onEdit={(task) => openTask(task.id, true)}
            onTaskAiAssist={(task, chip?: AiQuickAction) =>
              handleTimelineTaskAiAssist({
                task,
                quickAction: chip,
                treatDraftAsDecompose: true,
                openDecomposeTask: (x) => openTask(x.id),
                openAiHelper: assistant.openOn,
                openAiHelperWithAction: assistant.openWithAction,
              })
            }
            onToggleMustDoToday={(id, value) => action(() => taskApi.update(id, { must_do_today: value }))}
            onMarkInProgress={(id) => action(() => taskApi.update(id, { status: "in_progress" }))}
            onComplete={(id) => action(() => taskApi.complete(id))}
            onSnooze={(id, minutes) => action(() => taskApi.snooze(id, { snooze_minutes: minutes }))}
            onDelete={(id) => action(() => taskApi.delete(id))}
          />
        )}
      </div>
    </MainPageFrame>
  );
}
