// "/tasks": every task in five buckets, with counters, filters, a server-side search and paging.
// The state lives in useTasksPage; this file draws it.
import { useLayoutEffect, useRef } from "react";
import clsx from "clsx";
import { Loader2, RefreshCw, Search, X } from "lucide-react";
import { useTranslations } from "use-intl";
import { Radio, RadioGroup } from "@/components/ui/RadioGroup";
import { MainPageFrame } from "@/components/main-frame/MainPageFrame";
import { InboxTaskTabs } from "@/components/inbox-tabs/InboxTaskTabs";
import { TimelineSection } from "@/components/timeline";
import { canHoldFocus } from "@/components/focus/place";
import { FILTERS, canLoadMore, type Bucket } from "./rules";
import { useTasksPage } from "./useTasksPage";

const FAB_IDS = { mobile: "aiFabMobile", desktop: "aiFabDesktop" };

export function TasksPage() {
  const t = useTranslations("TasksPage");
  const {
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
    reload,
    loadMore,
    assistant,
    rowHandlers,
  } = useTasksPage();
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

  // The rows a "Load more" brought come below the button's place; the page stays where it was,
  // and the focus stays on the button, or, once the bucket is whole and the button gone, goes to
  // the first new row: done as the new rows are drawn, before the focus could fall anywhere else.
  const pendingLoad = useRef<{ bucket: Bucket; button: HTMLElement; top: number; before: Set<string> } | null>(null);
  useLayoutEffect(() => {
    const pending = pendingLoad.current;
    const tasksNow = pending ? buckets[pending.bucket]?.tasks : undefined;
    if (!pending || !tasksNow || !tasksNow.some((task) => !pending.before.has(task.id))) return;
    pendingLoad.current = null;
    if (!pending.button.isConnected) {
      const row = [...document.querySelectorAll<HTMLElement>("[data-testid=timeline-row]")].find(
        (r) => !pending.before.has(r.dataset.taskId ?? "") && tasksNow.some((task) => task.id === r.dataset.taskId),
      );
      // Its first control that shows, else the row itself (a completed task's row has none).
      const target = [...(row?.querySelectorAll<HTMLElement>("a[href], button, [tabindex]:not([tabindex='-1'])") ?? [])]
        .filter((el) => el.tabIndex >= 0)
        .find(canHoldFocus);
      (target ?? row)?.focus({ preventScroll: true });
    }
    const scroller = document.scrollingElement;
    if (scroller && Math.abs(scroller.scrollTop - pending.top) > 1) scroller.scrollTop = pending.top;
  }, [buckets]);
  const loadMoreKeepingPlace = async (button: HTMLElement, bucket: Bucket) => {
    pendingLoad.current = {
      bucket,
      button,
      top: document.scrollingElement?.scrollTop ?? 0,
      before: new Set((buckets[bucket]?.tasks ?? []).map((task) => task.id)),
    };
    const fresh = await loadMore(bucket);
    if (fresh.length === 0) pendingLoad.current = null;
  };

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

      <RadioGroup label={t("cardsLabel")} className="mt-5 grid grid-cols-2 gap-2 sm:grid-cols-4">
        {cards.map(([b, total], i) => (
          <Radio
            key={b}
            checked={filter === b}
            tabStop={filter === b || (i === 0 && !cards.some(([c]) => c === filter))}
            onClick={() => setFilter(b)}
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
          </Radio>
        ))}
      </RadioGroup>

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
        <RadioGroup label={t("filtersLabel")} className="flex gap-2 overflow-x-auto pb-1">
          {FILTERS.map((f) => (
            <Radio
              key={f}
              checked={filter === f}
              onClick={() => setFilter(f)}
              className={clsx(
                "shrink-0 rounded-full px-3.5 py-1.5 text-sm font-medium",
                filter === f
                  ? "bg-stone-900 text-white dark:bg-amber-500 dark:text-stone-950"
                  : "bg-white text-stone-600 hover:bg-stone-100 dark:bg-stone-900 dark:text-stone-300",
              )}
              data-testid={`tasks-filter-${f}`}
            >
              {t(`filters.${f}`)}
            </Radio>
          ))}
        </RadioGroup>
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
              onClick={reload}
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
                          // Kept focusable while it loads: the focus and the page stay where they are.
                          aria-disabled={loadingMore[b] || undefined}
                          onClick={(e) => void loadMoreKeepingPlace(e.currentTarget, b)}
                          className="inline-flex items-center gap-1 rounded-full border border-stone-200 px-3 py-1 font-medium text-stone-700 aria-disabled:opacity-60 dark:border-stone-700 dark:text-stone-200"
                          data-testid={`tasks-more-${b}`}
                        >
                          {loadingMore[b] ? <Loader2 className="h-3.5 w-3.5 animate-spin" /> : null}
                          {loadingMore[b] ? t("loadMore.loading", { label }) : t("loadMore.cta", { label })}
                        </button>
                      </div>
                    );
                  }
            }
            {...rowHandlers}
          />
        )}
      </div>
    </MainPageFrame>
  );
}
