// The state of "/tasks": the five buckets and their paging, the filter, the server-side search (a
// reply of an older query is dropped), the refresh and the rows' actions. TasksPage draws it.
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useLocale, useTranslations } from "use-intl";
import { taskApi } from "@/api";
import { usePageRefreshRequest } from "@/lib/refresh/usePageRefreshRequest";
import { toast } from "@/components/toast/store";
import { buildTaskPageHref } from "@/components/links/taskHref";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import {
  toTimelineTaskItem,
  type TimelineRowHandlers,
  type TimelineSectionData,
  type TimelineTaskItem,
} from "@/components/timeline";
import { handleTimelineTaskAiAssist } from "@/model/aiAssist";
import { formatLocalizedDateTime } from "@/locale/format";
import { normalizeTaskCompletion, taskDisplayStatus } from "@/model/tasks";
import type { Task } from "@/model/types";
import {
  BUCKETS,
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
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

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

export function useTasksPage() {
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

  /** Loads the bucket's next page; the ids of the tasks it brought (none when it failed). */
  const loadMore = async (bucket: Bucket): Promise<string[]> => {
    const state = buckets[bucket];
    if (loadingMore[bucket] || !canLoadMore(bucket, state)) return [];
    setLoadingMore((m) => ({ ...m, [bucket]: true }));
    try {
      const reply = await taskApi.list({ status: bucket, limit: MORE_PAGE, offset: state.tasks.length });
      const known = new Set(state.tasks.map((task) => task.id));
      setBuckets((b) => ({
        ...b,
        [bucket]: {
          tasks: sortBucket(mergeById(b[bucket].tasks, (reply.tasks ?? []).map(normalizeTaskCompletion))),
          total: reply.total ?? b[bucket].total,
        },
      }));
      return (reply.tasks ?? []).map((task) => task.id).filter((id) => !known.has(id));
    } catch (err) {
      console.error("Failed to load more " + bucket + " tasks:", err);
      toast({
        variant: "destructive",
        title: t("loadMore.failedTitle"),
        description: t(bucket === "completed" ? "loadMore.failedCompleted" : "loadMore.failedArchived"),
      });
      return [];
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

  const { run: rowWrite } = useOneAtATime();
  const openTask = (id: string, autoFocusTitle = false) =>
    navigate(buildTaskPageHref(id, { sourcePage: "tasks", autoFocusTitle }));
  // A row's change, then the list again. One guard for every row: after a change the rows move, and
  // the row that comes under the pointer must not take a double click's second press.
  const action = (request: () => Promise<unknown>) =>
    rowWrite(request).then(
      () => refresh(),
      () => undefined,
    );
  const rowHandlers: TimelineRowHandlers = {
    onTaskClick: (task) => openTask(task.id),
    onEdit: (task) => openTask(task.id, true),
    onTaskAiAssist: (task, chip) =>
      handleTimelineTaskAiAssist({
        task,
        quickAction: chip,
        treatDraftAsDecompose: true,
        openDecomposeTask: (x) => openTask(x.id),
        openAiHelper: assistant.openOn,
        openAiHelperWithAction: assistant.openWithAction,
      }),
    onToggleMustDoToday: (id, value) => action(() => taskApi.update(id, { must_do_today: value })),
    onMarkInProgress: (id) => action(() => taskApi.update(id, { status: "in_progress" })),
    onComplete: (id) => action(() => taskApi.complete(id)),
    onSnooze: (id, minutes) => action(() => taskApi.snooze(id, { snooze_minutes: minutes })),
    onDelete: (id) => action(() => taskApi.delete(id)),
  };

  return {
    buckets,
    loading,
    refreshing,
    searching,
    error,
    loadingMore,
    filter,
    setFilter,
    text,
    setText,
    query,
    resultTotal,
    sections,
    overall,
    refresh,
    reload: () => void fullLoad("refresh"),
    loadMore,
    assistant,
    rowHandlers,
  };
}
