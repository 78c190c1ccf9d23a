// The full notification list: pages of 20, search and type filter on what is loaded, status filter
// on the service.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { Loader2, Search, X } from "lucide-react";
import { notificationApi } from "@/api";
import { DialogLayer, Select } from "@/components/layer";
import type { AppNotification } from "@/model/types";
import { NotificationRow } from "./NotificationRow";
import { typeLabelKey } from "./NotificationIcon";
import { useMarkRead } from "./useMarkRead";
import { useRelativeTime } from "./useRelativeTime";

export const LIST_PAGE_SIZE = 20;

export function filterNotifications(list: AppNotification[], search: string, type: string): AppNotification[] {
  const needle = search.trim().toLowerCase();
  return list.filter((n) => {
    if (type !== "all" && n.type !== type) return false;
    if (!needle) return true;
    return n.title.toLowerCase().includes(needle) || (n.message ?? "").toLowerCase().includes(needle);
  });
}

export function NotificationListModal({ open, onClose }: { open: boolean; onClose: () => void }) {
  const t = useTranslations("Notifications.modal");
  const tAll = useTranslations("Notifications");
  const timeOf = useRelativeTime();
  const [list, setList] = useState<AppNotification[]>([]);
  const [unread, setUnread] = useState(0);
  const [loading, setLoading] = useState(false);
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState<"all" | "unread">("all");
  const [type, setType] = useState("all");
  const [page, setPage] = useState(1);
  const [hasMore, setHasMore] = useState(false);
  const loadingRef = useRef(false);

  const load = useCallback(
    async (n: number) => {
      loadingRef.current = true;
      setLoading(true);
      try {
        const reply = await notificationApi.list({
          unreadOnly: status === "unread",
          limit: LIST_PAGE_SIZE,
          offset: (n - 1) * LIST_PAGE_SIZE,
        });
        const got = reply.notifications ?? [];
        setList((prev) => (n === 1 ? got : [...prev, ...got]));
        setPage(n);
        setUnread(reply.unread_count ?? 0);
        setHasMore(got.length === LIST_PAGE_SIZE);
      } catch (err) {
        console.error("Failed to load notifications:", err);
      } finally {
        loadingRef.current = false;
        setLoading(false);
      }
    },
    [status],
  );

  useEffect(() => {
    if (open) void load(1);
  }, [open, load]);

  const loadNext = () => {
    if (loadingRef.current || !hasMore) return;
    void load(page + 1);
  };

  const { markOne, markAll } = useMarkRead(setList, setUnread);

  const types = useMemo(() => [...new Set(list.map((n) => n.type))], [list]);
  const shown = useMemo(() => filterNotifications(list, search, type), [list, search, type]);

  const field =
    "h-9 rounded-lg border border-stone-200 bg-white px-2 text-sm text-stone-800 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-100";

  return (
    <DialogLayer
      layer="notification-list"
      open={open}
      onClose={onClose}
      label={t("title")}
      overlayClassName="fixed inset-0 z-50 flex items-end justify-center bg-black/50 sm:items-center sm:p-6"
      overlayTestId="notification-list-modal"
      className="flex max-h-[min(92vh,100%)] w-full max-w-2xl flex-col rounded-t-3xl bg-white shadow-2xl outline-none sm:rounded-3xl dark:bg-stone-900"
      returnFocus={() => document.querySelector<HTMLElement>("[data-testid=notification-bell]")}
    >
      <div className="flex items-start justify-between gap-3 border-b border-stone-100 px-5 py-4 dark:border-stone-800">
        <div className="min-w-0">
          <h2 className="text-lg font-semibold text-stone-900 dark:text-stone-50">{t("title")}</h2>
          <p className="text-xs text-stone-500">{t("unreadCount", { count: unread })}</p>
        </div>
        <div className="flex shrink-0 items-center gap-2">
          <button
            type="button"
            onClick={markAll}
            disabled={unread === 0}
            title={unread === 0 ? t("markAllReadDisabled") : t("markAllReadTitle")}
            className="rounded-full px-3 py-1.5 text-xs font-medium text-amber-700 hover:bg-amber-50 disabled:cursor-not-allowed disabled:text-stone-500 disabled:hover:bg-transparent dark:text-amber-300 dark:hover:bg-amber-900/30"
          >
            {t("markAllRead")}
          </button>
          <button
            type="button"
            onClick={onClose}
            aria-label={t("close")}
            data-layer-action=""
            className="rounded-full p-1.5 text-stone-600 hover:bg-stone-100 dark:hover:bg-stone-800"
          >
            <X className="h-5 w-5" />
          </button>
        </div>
      </div>
      <div className="flex flex-col gap-2 border-b border-stone-100 px-5 py-3 sm:flex-row dark:border-stone-800">
        <label className="relative flex-1">
          <Search className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-stone-400" />
          <input
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder={t("searchPlaceholder")}
            className={`${field} w-full pl-8`}
          />
        </label>
        <div className="flex gap-2">
          <Select
            layer="notification-type-select"
            label={t("typeFilter")}
            value={type}
            onValueChange={setType}
            options={[
              { value: "all", label: t("categoryAll") },
              ...types.map((ty) => ({ value: ty, label: tAll(typeLabelKey(ty)) })),
            ]}
            testId="notification-type-filter"
            className="min-w-0 flex-1 sm:w-[9rem] sm:flex-none"
          />
          <Select
            layer="notification-status-select"
            label={t("statusFilter")}
            value={status}
            onValueChange={setStatus}
            options={[
              { value: "all", label: t("statusAll") },
              { value: "unread", label: t("statusUnread") },
            ]}
            testId="notification-status-filter"
            className="min-w-0 flex-1 sm:w-[9rem] sm:flex-none"
          />
        </div>
      </div>
      <div className="min-h-[12rem] flex-1 overflow-y-auto px-3 py-2">
        {loading && shown.length === 0 ? (
          <div className="flex justify-center py-12">
            <Loader2 className="h-6 w-6 animate-spin text-stone-400" />
          </div>
        ) : shown.length === 0 ? (
          <div className="py-12 text-center">
            <p className="text-sm font-medium text-stone-800 dark:text-stone-200">{t("emptyTitle")}</p>
            <p className="mt-1 text-xs text-stone-500">{t("emptyDescription")}</p>
          </div>
        ) : (
          <>
            {shown.map((n) => (
              <NotificationRow
                key={n.id}
                notification={n}
                time={timeOf(n.created_at)}
                onClick={() => void markOne(n)}
                badge={
                  <span
                    className={
                      n.is_read
                        ? "rounded-full bg-stone-100 px-2 py-0.5 text-stone-600 dark:bg-stone-800 dark:text-stone-300"
                        : "rounded-full bg-amber-100 px-2 py-0.5 font-medium text-amber-800 dark:bg-amber-900/40 dark:text-amber-200"
                    }
                  >
                    {n.is_read ? tAll(typeLabelKey(n.type)) : t("badgeUnread")}
                  </span>
                }
              />
            ))}
            {hasMore ? (
              <div className="flex justify-center py-3">
                <button
                  type="button"
                  onClick={loadNext}
                  disabled={loading}
                  className="rounded-full border border-stone-200 px-4 py-1.5 text-sm text-stone-700 hover:bg-stone-50 disabled:opacity-60 dark:border-stone-700 dark:text-stone-200 dark:hover:bg-stone-800"
                >
                  {loading ? t("loadingMore") : t("loadMore")}
                </button>
              </div>
            ) : null}
          </>
        )}
      </div>
      <div className="flex flex-wrap items-center justify-between gap-2 border-t border-stone-100 px-5 py-3 text-xs text-stone-500 dark:border-stone-800">
        <span data-testid="notification-range">{t("showingRange", { count: shown.length, total: list.length })}</span>
        <div className="flex items-center gap-2">
          <button
            type="button"
            disabled={page === 1}
            onClick={() => void load(1)}
            className="rounded-full border border-stone-200 px-3 py-1 disabled:opacity-50 dark:border-stone-700"
          >
            {t("prevPage")}
          </button>
          <span className="min-w-6 text-center font-medium text-stone-700 dark:text-stone-200">{page}</span>
          <button
            type="button"
            disabled={!hasMore || loading}
            onClick={loadNext}
            className="rounded-full border border-stone-200 px-3 py-1 disabled:opacity-50 dark:border-stone-700"
          >
            {t("nextPage")}
          </button>
        </div>
      </div>
    </DialogLayer>
  );
}
