// Marking notifications read, for the bell's dropdown and the full list: each keeps its own list
// and unread count and hands their setters in.
import { useCallback, type Dispatch, type SetStateAction } from "react";
import { notificationApi } from "@/api";
import type { AppNotification } from "@/model/types";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

export function useMarkRead(
  setList: Dispatch<SetStateAction<AppNotification[]>>,
  setUnread: Dispatch<SetStateAction<number>>,
) {
  const markOne = useCallback(
    async (n: AppNotification) => {
      if (n.is_read) return;
      try {
        await notificationApi.markSingleRead(n.id);
        setList((list) => list.map((x) => (x.id === n.id ? { ...x, is_read: true } : x)));
        setUnread((c) => Math.max(0, c - 1));
      } catch (err) {
        console.error("Failed to mark read:", err);
      }
    },
    [setList, setUnread],
  );

  const { run: markAllOnce } = useOneAtATime();
  const markAllNow = useCallback(async () => {
    try {
      await notificationApi.markRead();
      setList((list) => list.map((x) => ({ ...x, is_read: true })));
      setUnread(0);
    } catch (err) {
      console.error("Failed to mark all read:", err);
    }
  }, [setList, setUnread]);
  // Mark all as read sends once per press.
  const markAll = useCallback(() => markAllOnce(() => markAllNow()), [markAllOnce, markAllNow]);

  return { markOne, markAll };
}
