// The bell of the Today top bar: unread badge, the five latest notifications, the live stream and
// the reminder popups.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { Bell, Loader2 } from "lucide-react";
import { PopoverLayer, layerTrigger } from "@/components/layer";
import { notificationApi, settingsApi, taskApi } from "@/api";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import { ensureRuntimeUserSettings, isNotificationPreferenceEnabled } from "@/api/runtimePreferences";
import { toast } from "@/components/toast/store";
import type { AppNotification } from "@/model/types";
import { announcementOf, badgeText } from "./announce";
import { parseNotification, prependNotification, rememberId } from "./notificationList";
import { NotificationRow } from "./NotificationRow";
import { sendNotification, shouldUseNativeScheduledNotifications } from "./reminders";
import { openNotificationStream } from "./stream";
import { onBackToWindow } from "@/lib/refresh/backToWindow";
import { ToastActionButton } from "@/components/toast/ToastActionButton";
import { useMarkRead } from "./useMarkRead";
import { useRelativeTime } from "./useRelativeTime";

const NARROW_QUERY = "(max-width: 767px)";
export const REMINDER_TOAST_MS = 12000;

function isNarrow(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(NARROW_QUERY).matches;
}

function onWidthChange(fn: () => void): () => void {
  if (typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(NARROW_QUERY);
  query.addEventListener("change", fn);
  return () => query.removeEventListener("change", fn);
}

export function NotificationDropdown({
  onOpenList,
  reloadToken = 0,
}: {
  onOpenList: () => void;
  reloadToken?: number;
}) {
  const t = useTranslations("Notifications.dropdown");
  const tModal = useTranslations("Notifications.modal");
  const navigate = useNavigate();
  const timeOf = useRelativeTime();
  const [open, setOpen] = useState(false);
  const [items, setItems] = useState<AppNotification[]>([]);
  const [unread, setUnread] = useState(0);
  const [loading, setLoading] = useState(false);
  const seen = useRef<string[]>([]);
  const nativeScheduling = useRef(false);
  // A reminder's snooze button snoozes once, however often it is pressed before its toast closes.
  const { run: snoozeOnce } = useOneAtATime();

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const reply = await notificationApi.list({ limit: 5 });
      setItems(reply.notifications ?? []);
      setUnread(reply.unread_count ?? 0);
    } catch (err) {
      console.error("Failed to load notifications:", err);
    } finally {
      setLoading(false);
    }
  }, []);

  // Texts and handlers the stream callbacks read at the time an event arrives.
  const live = useRef({ t, navigate });
  live.current = { t, navigate };

  const announce = useCallback(
    (n: AppNotification) => {
      const { t: tt, navigate: go } = live.current;
      const plan = announcementOf({
        preferenceEnabled: isNotificationPreferenceEnabled(),
        visible: document.visibilityState === "visible",
        focused: document.hasFocus(),
        nativeScheduling: nativeScheduling.current,
      });
      const body = n.message || tt("taskReminderFallback");
      if (plan.toast) {
        const taskId = n.payload?.task_id;
        const handle = toast({
          title: n.title,
          description: body,
          duration: REMINDER_TOAST_MS,
          action:
            typeof taskId === "string" ? (
              <ToastActionButton
                label={tt("snoozeAction")}
                altText={tt("snoozeActionAlt")}
                onClick={() => {
                  void snoozeOnce(() =>
                    taskApi.snooze(taskId, { snooze_minutes: 10 }).catch((err) => {
                      console.error("Failed to snooze task from notification:", err);
                      toast({
                        variant: "destructive",
                        title: tt("snoozeErrorTitle"),
                        description: tt("snoozeErrorDescription"),
                      });
                    }),
                  );
                }}
              />
            ) : (
              <ToastActionButton label={tt("viewToday")} altText={tt("viewTodayAlt")} onClick={() => go("/today")} />
            ),
        });
        void handle;
      }
      if (plan.system) {
        sendNotification({ title: n.title, body, channelId: "task-reminder" }).catch((err) =>
          console.error("Failed to send system notification:", err),
        );
      }
    },
    [snoozeOnce],
  );

  useEffect(() => {
    let alive = true;
    void ensureRuntimeUserSettings(() => settingsApi.getPreferences());
    Promise.resolve()
      .then(() => shouldUseNativeScheduledNotifications())
      .then((v) => {
        if (alive) nativeScheduling.current = v;
      })
      .catch(() => {});
    const close = openNotificationStream(notificationApi.getStreamUrl(), {
      onConnected: () => console.log("SSE connected"),
      onReopened: () => void load(),
      onNotification: (data) => {
        let n: AppNotification | null;
        try {
          n = parseNotification(data);
        } catch (err) {
          console.error("Failed to parse notification:", err);
          return;
        }
        if (!n || !rememberId(seen.current, n.id)) return;
        const incoming = n;
        setItems((list) => prependNotification(list, incoming));
        if (!incoming.is_read) setUnread((c) => c + 1);
        if (incoming.type === "task_reminder") announce(incoming);
      },
      onStreamError: (data) => {
        try {
          const parsed = JSON.parse(data) as { error?: unknown };
          console.error("SSE stream error:", parsed?.error ?? parsed);
        } catch {
          console.error("SSE stream error:", data);
        }
      },
    });
    void load();
    const stopWatching = onBackToWindow(() => void load());
    return () => {
      alive = false;
      close();
      stopWatching();
    };
  }, [load, announce]);

  // The full list may have marked notifications read: reload when it closes.
  useEffect(() => {
    if (reloadToken > 0) void load();
  }, [reloadToken, load]);

  const { markOne, markAll } = useMarkRead(setItems, setUnread);

  const badge = badgeText(unread);
  // In a narrow window the bell opens the full list (see its click).
  const narrow = useSyncExternalStore(onWidthChange, isNarrow, () => false);

  return (
    <div className="relative">
      <PopoverLayer
        layer="notifications"
        open={open}
        onOpenChange={setOpen}
        label={t("title")}
        testId="notification-dropdown"
        className="z-40 w-[22rem] max-w-[calc(100vw-2rem)] overflow-hidden rounded-2xl border border-stone-200 bg-white shadow-xl outline-none dark:border-stone-700 dark:bg-stone-900"
        trigger={
          <button
            type="button"
            aria-label={t("ariaLabel")}
            data-testid="notification-bell"
            {...(narrow ? layerTrigger("notification-list") : {})}
            onClick={(e) => {
              // A narrow window shows the full list instead of the drop-down.
              if (!isNarrow()) return;
              e.preventDefault();
              onOpenList();
            }}
            className="relative flex h-10 w-10 items-center justify-center rounded-full border border-stone-200 bg-white text-stone-600 shadow-sm transition hover:bg-stone-50 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-300 dark:hover:bg-stone-800"
          >
            <Bell className="h-[18px] w-[18px]" aria-hidden="true" />
          </button>
        }
      >
        <div className="flex items-start justify-between gap-3 border-b border-stone-100 px-4 py-3 dark:border-stone-800">
          <div className="min-w-0">
            <p className="text-sm font-semibold text-stone-900 dark:text-stone-100">{t("title")}</p>
            {unread > 0 ? (
              <p className="text-xs text-stone-600 dark:text-stone-400">{tModal("unreadCount", { count: unread })}</p>
            ) : null}
          </div>
          {unread > 0 ? (
            <button
              type="button"
              onClick={markAll}
              className="shrink-0 text-xs font-medium text-amber-800 hover:underline dark:text-amber-300"
            >
              {t("markAllRead")}
            </button>
          ) : null}
        </div>
        <div className="max-h-96 overflow-y-auto p-2">
          {loading && items.length === 0 ? (
            <div className="flex justify-center py-8">
              <Loader2 className="h-5 w-5 animate-spin text-stone-400" />
            </div>
          ) : items.length === 0 ? (
            <p className="py-8 text-center text-sm text-stone-600 dark:text-stone-400">{t("empty")}</p>
          ) : (
            items.map((n) => (
              <NotificationRow
                key={n.id}
                notification={n}
                time={timeOf(n.created_at)}
                onClick={() => void markOne(n)}
              />
            ))
          )}
        </div>
        <button
          type="button"
          onClick={() => {
            setOpen(false);
            onOpenList();
          }}
          data-testid="notification-view-all"
          {...layerTrigger("notification-list")}
          data-layer-action=""
          className="w-full border-t border-stone-100 py-2.5 text-center text-sm font-medium text-stone-700 hover:bg-stone-50 dark:border-stone-800 dark:text-stone-200 dark:hover:bg-stone-800"
        >
          {t("viewAll")}
        </button>
      </PopoverLayer>
      {/* Beside the button rather than inside it, so the button's name stays its label alone. */}
      {badge ? (
        <span
          data-testid="notification-badge"
          className="pointer-events-none absolute -right-1 -top-1 flex h-5 min-w-5 items-center justify-center rounded-full bg-rose-600 px-1 text-[10px] font-semibold text-white ring-2 ring-white dark:ring-stone-950"
        >
          {badge}
        </span>
      ) : null}
    </div>
  );
}
