import clsx from "clsx";
import type { ReactNode } from "react";
import type { AppNotification } from "@/model/types";
import { NotificationIcon } from "./NotificationIcon";

export function NotificationRow({
  notification,
  time,
  badge,
  onClick,
}: {
  notification: AppNotification;
  time: string;
  badge?: ReactNode;
  onClick: () => void;
}) {
  const unread = !notification.is_read;
  return (
    <button
      type="button"
      onClick={onClick}
      data-testid="notification-item"
      data-unread={unread ? "true" : "false"}
      className={clsx(
        "flex w-full items-start gap-3 rounded-xl px-3 py-2.5 text-left transition hover:bg-stone-100 dark:hover:bg-stone-800",
        unread && "bg-amber-50/70 dark:bg-amber-950/20",
      )}
    >
      <NotificationIcon type={notification.type} />
      <span className="min-w-0 flex-1">
        <span className="flex items-center gap-2">
          <span
            className={clsx(
              "min-w-0 flex-1 truncate text-sm text-stone-900 dark:text-stone-100",
              unread ? "font-semibold" : "font-normal",
            )}
          >
            {notification.title}
          </span>
          {unread ? <span className="h-2 w-2 shrink-0 rounded-full bg-amber-500" aria-hidden /> : null}
        </span>
        {notification.message ? (
          <span className="mt-0.5 line-clamp-2 block break-words text-xs text-stone-600 dark:text-stone-400">
            {notification.message}
          </span>
        ) : null}
        <span className="mt-1 flex items-center gap-2 text-[11px] text-stone-600 dark:text-stone-400">
          <span>{time}</span>
          {badge}
        </span>
      </span>
    </button>
  );
}
