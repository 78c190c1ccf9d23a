// The state of "/inbox": the items and their filter, the selected item and the phone drawer,
// capture, save, delete, turning an item into a task, and organise-all with its undo. InboxPage
// draws it.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { useTranslations } from "use-intl";
import { inboxApi, taskApi } from "@/api";
import { requestPageRefresh } from "@/lib/refresh/refreshFlags";
import { usePageRefreshRequest } from "@/lib/refresh/usePageRefreshRequest";
import { toast } from "@/components/toast/store";
import { buildTaskPageHref } from "@/components/links/taskHref";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import type { InboxItem } from "@/model/types";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import type { CaptureRequest } from "./capture";
import { journalConfirm, journalEntry, journalKeysWith, journalReady } from "@/lib/saving/journal";
import { journalKeys, replayOf } from "@/lib/saving/journalRules";

const INBOX_ITEM_PREFIX = journalKeys.inboxItem("");
import { makeTaskFromItem } from "./makeTask";
import { PENDING_PAGE, collectPending, organizeItems, undoOrganize, type OrganizeUndoState } from "./organize";
import type { InboxFilter, ItemEditorHandlers } from "./parts";

const NARROW = "(max-width: 767px)";
const isNarrow = () => typeof window !== "undefined" && window.matchMedia?.(NARROW).matches === true;

/** `window.confirm` answers at once in a browser and later (a promise) inside the desktop program. */
export async function confirmAsync(message: string): Promise<boolean> {
  const answer = window.confirm(message) as unknown as boolean | Promise<boolean>;
  return Boolean(await answer);
}

export function useInboxPage() {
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

  // As the page opens: what was typed into an item's editor and never reached the service is sent
  // again; one whose item changed on the service meanwhile opens the editor, which offers both.
  const replayed = useRef(false);
  useEffect(() => {
    if (loading || replayed.current) return;
    replayed.current = true;
    void journalReady().then(async () => {
      for (const key of journalKeysWith(INBOX_ITEM_PREFIX)) {
        const item = items.find((i) => journalKeys.inboxItem(i.id) === key);
        const entry = journalEntry<string>(key);
        if (!item || !entry || typeof entry.value !== "string") continue;
        const replay = replayOf(entry, item.content);
        if (replay === "settled") void journalConfirm(key, entry.value);
        else if (replay === "conflict") setSelectedId(item.id);
        else {
          try {
            const saved = await inboxApi.update(item.id, { content: entry.value });
            void journalConfirm(key, entry.value);
            replaceItem(saved);
          } catch (err) {
            console.error("Failed to update inbox item:", err);
            setSelectedId(item.id);
          }
        }
      }
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once, with the first list
  }, [loading]);
  const assistant = useAiHelperModalState({ onTasksChanged: () => void load() });

  usePageRefreshRequest("inbox", load);

  const shown = useMemo(() => (filter === "all" ? items : items.filter((i) => i.category === filter)), [items, filter]);
  // The open item as the list has it. While a filter (or organise-all) leaves it out of the list,
  // the editor keeps the copy it last had, and what was typed in it, until it is closed, saved or
  // deleted: a list that changes beneath never closes it.
  const listed = items.find((i) => i.id === selectedId) ?? null;
  const [held, setHeld] = useState<InboxItem | null>(null);
  useEffect(() => {
    if (listed) setHeld(listed);
  }, [listed]);
  const selected = listed ?? (held && held.id === selectedId ? held : null);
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

  // Each press of a write button sends once: add, save, delete, organise and its undo.
  const { run: captureOnce } = useOneAtATime();
  const captureNow = async (request: CaptureRequest): Promise<boolean> => {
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
  };
  const capture = async (request: CaptureRequest) => (await captureOnce(() => captureNow(request))) ?? false;

  const replaceItem = (item: InboxItem) => {
    setItems((list) => list.map((i) => (i.id === item.id ? item : i)));
    setHeld((h) => (h && h.id === item.id ? item : h));
  };

  // A failed save says so and keeps the editor (and what was typed in it) open.
  const { run: saveOnce } = useOneAtATime();
  const saveNow = async (item: InboxItem, content: string, category: string): Promise<InboxItem | null> => {
    try {
      const saved = await inboxApi.update(item.id, { content, category });
      replaceItem(saved);
      return saved;
    } catch (err) {
      console.error("Failed to update inbox item:", err);
      toast({ variant: "destructive", description: t("modal.confirmFailed") });
      return null;
    }
  };
  const save = async (item: InboxItem, content: string, category: string) =>
    (await saveOnce(() => saveNow(item, content, category))) ?? null;

  const { run: removeOnce } = useOneAtATime();
  const removeNow = async (item: InboxItem) => {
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
  const remove = (item: InboxItem) => removeOnce(() => removeNow(item));

  const convert = async (item: InboxItem, options: { autoDecompose?: boolean }) => {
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

  // One conversion at a time: a second press (of any item's button) while one runs would make a
  // second task.
  const making = useOneAtATime();
  const makeTask = (item: InboxItem, options: { autoDecompose?: boolean } = {}) =>
    making.run(() => convert(item, options));

  function openItem(item: InboxItem) {
    if (item.category === "task" && item.task_id) {
      navigate(buildTaskPageHref(item.task_id, { sourcePage: "inbox" }));
      return;
    }
    setSelectedId(item.id);
    setHeld(item);
    if (isNarrow()) setDrawerOpen(true);
  }

  const { run: organizeOnce } = useOneAtATime();
  const organizeNow = async () => {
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
  const organize = () => organizeOnce(() => organizeNow());

  const { run: undoOnce } = useOneAtATime();
  const runUndoNow = async () => {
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
  const runUndo = () => undoOnce(() => runUndoNow());

  // The journeys tab closes the editor and disarms organise.
  useEffect(() => {
    if (tab !== "journeys") return;
    setSelectedId(null);
    setDrawerOpen(false);
    disarm();
  }, [tab, disarm]);

  const editorHandlers = (item: InboxItem): ItemEditorHandlers => ({
    onSave: (content: string, category: string) => save(item, content, category),
    onMakeTask: (autoDecompose: boolean) => void makeTask(item, { autoDecompose }),
    onEditTask: () =>
      item.task_id && navigate(buildTaskPageHref(item.task_id, { sourcePage: "inbox", autoFocusTitle: true })),
  });

  return {
    tab,
    items,
    count,
    loading,
    filter,
    shown,
    selected,
    selectedId,
    drawerOpen,
    closeDrawer: () => setDrawerOpen(false),
    armed,
    arm,
    disarm,
    changeFilter,
    organizing,
    organize,
    undo,
    dismissUndo: () => setUndo(null),
    undoing,
    runUndo,
    journeyCount,
    setJourneyCount,
    createTrigger,
    newJourney: () => setCreateTrigger((n) => n + 1),
    capture,
    remove,
    makeTask,
    openItem,
    editorHandlers,
    assistant,
  };
}
