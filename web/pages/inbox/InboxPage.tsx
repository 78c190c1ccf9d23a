// "/inbox": capture, the unprocessed items, one item's editor, turning items into tasks,
// organise-all with undo, and the journey hub on "?tab=journeys".
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import * as Popover from "@radix-ui/react-popover";
import { CircleHelp, Loader2, Plus, Wand2, X } from "lucide-react";
import { useNavigate, useSearchParams } from "react-router";
import { useTranslations } from "use-intl";
import { inboxApi, taskApi } from "@/api";
import { MainPageFrame } from "@/components/main-frame/MainPageFrame";
import { requestPageRefresh } from "@/lib/refresh/refreshFlags";
import { usePageRefreshRequest } from "@/lib/refresh/usePageRefreshRequest";
import { toast } from "@/components/toast/store";
import { InboxTaskTabs } from "@/components/inbox-tabs/InboxTaskTabs";
import { buildTaskPageHref } from "@/components/links/taskHref";
import { JourneyDashboardSlot } from "@/components/page-slots/slots";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import type { InboxItem } from "@/model/types";
import type { CaptureRequest } from "./capture";
import { makeTaskFromItem } from "./makeTask";
import { PENDING_PAGE, collectPending, organizeItems, undoOrganize, type OrganizeUndoState } from "./organize";
import {
  InboxDetailPanel,
  InboxFilterBar,
  InboxInputBar,
  InboxItemCard,
  InboxMobileDrawer,
  type InboxFilter,
} from "./parts";
import { Button } from "@/components/ui/Button";

const NARROW = "(max-width: 767px)";
const isNarrow = () => typeof window !== "undefined" && window.matchMedia?.(NARROW).matches === true;

/** `window.confirm` answers at once in a browser and later (a promise) inside the desktop program. */
export async function confirmAsync(message: string): Promise<boolean> {
  const answer = window.confirm(message) as unknown as boolean | Promise<boolean>;
  return Boolean(await answer);
}

const FAB_IDS = { mobile: "aiFabMobile", desktop: "aiFabDesktop" };

export function InboxPage() {
  const t = useTranslations("InboxPage");
  const tInbox = useTranslations("Inbox");
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const [tab, setTab] = useState<"inbox" | "journeys">(params.get("tab") === "journeys" ? "journeys" : "inbox");
  useEffect(() => setTab(params.get("tab") === "journeys" ? "journeys" : "inbox"), [params]);
  const [items, setItems] = useState<InboxItem[]>([]);
  const [count, setCount] = useState(0);
  const [loading, setLoading] = useState(true);
  const [filter, setFilter] = useState<InboxFilter>("all");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [armed, setArmed] = useState(false);
  const armTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [organizing, setOrganizing] = useState(false);
  const [undo, setUndo] = useState<OrganizeUndoState | null>(null);
  const [undoing, setUndoing] = useState(false);
  const [journeyCount, setJourneyCount] = useState(0);
  const [createTrigger, setCreateTrigger] = useState(0);
  const filterRef = useRef(filter);
  filterRef.current = filter;

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const f = filterRef.current;
      const reply = await inboxApi.list({ category: f === "all" ? undefined : f, include_processed: false });
      setItems(reply.items ?? []);
      setCount(reply.unprocessed_count ?? 0);
    } catch (err) {
      console.error("Failed to load inbox items:", err);
    } finally {
      setLoading(false);
    }
  }, []);
  useEffect(() => {
    void load();
  }, [filter, load]);
  const assistant = useAiHelperModalState({ onTasksChanged: () => void load() });

  usePageRefreshRequest("inbox", load);

  const shown = useMemo(() => (filter === "all" ? items : items.filter((i) => i.category === filter)), [items, filter]);
  const selected = items.find((i) => i.id === selectedId) ?? null;
  useEffect(() => {
    if (selectedId && !selected) {
      setSelectedId(null);
      setDrawerOpen(false);
    }
  }, [selectedId, selected]);

  const disarm = useCallback(() => {
    if (armTimer.current) clearTimeout(armTimer.current);
    armTimer.current = null;
    setArmed(false);
  }, []);
  useEffect(() => () => disarm(), [disarm]);
  const arm = () => {
    if (organizing) return;
    setArmed(true);
    if (armTimer.current) clearTimeout(armTimer.current);
    armTimer.current = setTimeout(() => {
      armTimer.current = null;
      setArmed(false);
    }, 5000);
  };
  const changeFilter = (f: InboxFilter) => {
    disarm();
    setFilter(f);
  };

  const capture = useCallback(async (request: CaptureRequest): Promise<boolean> => {
    try {
      const item = await inboxApi.create({ ...request, category: "pending" });
      setItems((list) => [item, ...list]);
      setCount((n) => n + 1);
      openItem(item);
      return true;
    } catch (err) {
      console.error("Failed to create inbox item:", err);
      return false;
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const replaceItem = (item: InboxItem) => setItems((list) => list.map((i) => (i.id === item.id ? item : i)));

  const save = async (item: InboxItem, content: string, category: string) => {
    try {
      replaceItem(await inboxApi.update(item.id, { content, category }));
    } catch (err) {
      console.error("Failed to update inbox item:", err);
    }
  };

  const remove = async (item: InboxItem) => {
    if (!(await confirmAsync(tInbox("detail.confirmDelete")))) return;
    try {
      await inboxApi.delete(item.id);
      setItems((list) => list.filter((i) => i.id !== item.id));
      setCount((n) => Math.max(0, n - 1));
      if (selectedId === item.id) {
        setSelectedId(null);
        setDrawerOpen(false);
      }
    } catch (err) {
      console.error("Failed to delete inbox item:", err);
    }
  };

  const makeTask = async (item: InboxItem, options: { autoDecompose?: boolean } = {}) => {
    try {
      const href = await makeTaskFromItem(item.id, options, {
        getItem: (id) => inboxApi.get(id),
        setTaskCategory: (id) => inboxApi.update(id, { category: "task" }),
        getTask: (id) => taskApi.get(id),
        decompose: (body) => taskApi.decompose(body),
        storeDensity: (taskId) => taskApi.update(taskId, { density: 1 }),
        itemChanged: replaceItem,
        requestRefresh: () => requestPageRefresh("inbox"),
      });
      navigate(href);
    } catch (err) {
      console.error("Failed to decompose task:", err);
    }
  };

  function openItem(item: InboxItem) {
    if (item.category === "task" && item.task_id) {
      navigate(buildTaskPageHref(item.task_id, { sourcePage: "inbox" }));
      return;
    }
    setSelectedId(item.id);
    if (isNarrow()) setDrawerOpen(true);
  }

  const organize = async () => {
    if (organizing) return;
    setOrganizing(true);
    disarm();
    try {
      const pending = await collectPending(
        async (offset) =>
          (await inboxApi.list({ category: "pending", include_processed: false, limit: PENDING_PAGE, offset })).items ??
          [],
      );
      if (pending.length === 0) {
        toast({ title: t("organize.toast.noopTitle"), description: t("organize.toast.noopDescription") });
        return;
      }
      const state = await organizeItems(pending, {
        listPending: async () => [],
        setCategory: (id, category) => inboxApi.update(id, { category }),
      });
      setUndo(state.affectedItemIds.length > 0 ? state : null);
      await load();
    } catch (err) {
      console.error("Failed to organize all inbox items:", err);
      toast({ variant: "destructive", title: t("organize.toast.failedTitle"), description: t("common.retryShort") });
    } finally {
      setOrganizing(false);
    }
  };

  const runUndo = async () => {
    if (undoing || !undo) return;
    setUndoing(true);
    try {
      await undoOrganize(undo, (id, category) => inboxApi.update(id, { category }));
      setUndo(null);
      await load();
    } finally {
      setUndoing(false);
    }
  };

  // The journeys tab closes the editor and disarms organise.
  useEffect(() => {
    if (tab !== "journeys") return;
    setSelectedId(null);
    setDrawerOpen(false);
    disarm();
  }, [tab, disarm]);

  const editorHandlers = (item: InboxItem) => ({
    onSave: (content: string, category: string) => save(item, content, category),
    onMakeTask: (autoDecompose: boolean) => void makeTask(item, { autoDecompose }),
    onEditTask: () =>
      item.task_id && navigate(buildTaskPageHref(item.task_id, { sourcePage: "inbox", autoFocusTitle: true })),
  });

  const header = (
    <header className="space-y-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-2xl font-semibold tracking-tight" data-testid="page-title">
          {tInbox("taskTabs.inbox")}
        </h1>
        {tab === "inbox" ? (
          <div className="flex items-center gap-2">
            <Popover.Root>
              <Popover.Trigger
                aria-label={t("organize.helpAriaLabel")}
                className="rounded-full p-1.5 text-stone-400 hover:text-stone-700"
              >
                <CircleHelp className="h-5 w-5" />
              </Popover.Trigger>
              <Popover.Portal>
                <Popover.Content
                  sideOffset={6}
                  align="end"
                  className="z-50 max-w-xs space-y-1.5 rounded-2xl border border-stone-200 bg-white p-4 text-sm shadow-xl dark:border-stone-700 dark:bg-stone-900"
                >
                  <p className="font-semibold">{t("organize.helpTitle")}</p>
                  <p className="text-stone-600 dark:text-stone-300">{t("organize.helpLine1")}</p>
                  <p className="text-stone-600 dark:text-stone-300">{t("organize.helpLine2")}</p>
                  <p className="text-stone-600 dark:text-stone-300">{t("organize.helpLine3")}</p>
                  {armed ? <p className="font-medium text-amber-700">{t("organize.helpConfirming")}</p> : null}
                </Popover.Content>
              </Popover.Portal>
            </Popover.Root>
            {armed ? (
              <>
                <button type="button" onClick={disarm} className="rounded-full px-3 py-1.5 text-sm text-stone-500">
                  {t("common.cancel")}
                </button>
                <Button
                  type="button"
                  onClick={() => void organize()}
                  shape="pill"
                  className="px-4 py-1.5 text-sm"
                  data-testid="inbox-organize-confirm"
                >
                  {t("organize.confirm")}
                </Button>
              </>
            ) : (
              <button
                type="button"
                disabled={organizing}
                onClick={arm}
                className="inline-flex items-center gap-1.5 rounded-full border border-stone-200 bg-white px-4 py-1.5 text-sm font-medium hover:border-amber-300 disabled:opacity-60 dark:border-stone-700 dark:bg-stone-900"
                data-testid="inbox-organize"
              >
                {organizing ? <Loader2 className="h-4 w-4 animate-spin" /> : <Wand2 className="h-4 w-4" />}
                {organizing ? t("organize.loading") : t("organize.trigger")}
              </button>
            )}
          </div>
        ) : (
          <Button
            type="button"
            onClick={() => setCreateTrigger((n) => n + 1)}
            shape="pill"
            className="inline-flex items-center gap-1.5 px-4 py-1.5 text-sm"
          >
            <Plus className="h-4 w-4" /> {t("newJourney")}
          </Button>
        )}
      </div>
      <InboxTaskTabs active={tab} inboxCount={count} journeyCount={journeyCount} />
    </header>
  );

  return (
    <MainPageFrame
      activeKey="inbox"
      fabIds={FAB_IDS}
      adoptStoredLanguage={false}
      assistant={assistant}
      overlays={
        drawerOpen && selected ? (
          <InboxMobileDrawer item={selected} handlers={editorHandlers(selected)} onClose={() => setDrawerOpen(false)} />
        ) : null
      }
    >
      {header}
      {tab === "journeys" ? (
        <div className="mt-6">
          <JourneyDashboardSlot createTrigger={createTrigger} onJourneyCountChange={setJourneyCount} />
        </div>
      ) : (
        <div className="mt-6 space-y-4">
          {undo && undo.affectedItemIds.length > 0 ? (
            <div
              className="flex items-center gap-3 rounded-2xl border border-emerald-200 bg-emerald-50 px-4 py-3 text-sm dark:border-emerald-800 dark:bg-emerald-950"
              role="status"
              data-testid="inbox-undo-banner"
            >
              <span className="flex-1">{t("organize.undoBanner", { count: undo.affectedItemIds.length })}</span>
              <button
                type="button"
                disabled={undoing}
                onClick={() => void runUndo()}
                className="rounded-full bg-white px-3 py-1 font-medium text-emerald-800 disabled:opacity-60 dark:bg-stone-900 dark:text-emerald-200"
                data-testid="inbox-undo"
              >
                {undoing ? t("organize.undoing") : t("organize.undo")}
              </button>
              <button
                type="button"
                onClick={() => setUndo(null)}
                aria-label={t("common.close")}
                className="rounded-full p-1 text-emerald-700"
              >
                <X className="h-4 w-4" />
              </button>
            </div>
          ) : null}
          <InboxInputBar onSubmit={capture} />
          <InboxFilterBar value={filter} onChange={changeFilter} />
          <div className="grid gap-6 md:grid-cols-[minmax(0,1fr)_20rem]">
            <section>
              {loading ? (
                <div className="flex items-center justify-center gap-2 py-12 text-sm text-stone-500" role="status">
                  <Loader2 className="h-5 w-5 animate-spin text-amber-500" /> {t("list.loading")}
                </div>
              ) : shown.length === 0 ? (
                <div
                  className="rounded-3xl border border-dashed border-stone-200 px-6 py-12 text-center text-sm text-stone-500 dark:border-stone-800"
                  data-testid="inbox-empty"
                >
                  <p>{t("list.emptyAll")}</p>
                  {items.length > 0 ? <p className="mt-1">{t("list.emptyFiltered")}</p> : null}
                </div>
              ) : (
                <>
                  <ul className="space-y-2" data-testid="inbox-list">
                    {shown.map((item) => (
                      <InboxItemCard
                        key={item.id}
                        item={item}
                        selected={item.id === selectedId}
                        onOpen={() => openItem(item)}
                        onMakeTask={() => void makeTask(item)}
                      />
                    ))}
                  </ul>
                  <p className="py-6 text-center text-xs text-stone-500">{t("list.bottomEnd")}</p>
                </>
              )}
            </section>
            <div className="hidden md:block">
              {selected ? (
                <InboxDetailPanel
                  item={selected}
                  handlers={editorHandlers(selected)}
                  onDelete={() => void remove(selected)}
                />
              ) : null}
            </div>
          </div>
        </div>
      )}
    </MainPageFrame>
  );
}
