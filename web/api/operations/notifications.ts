import { API_BASE_URL, API_PREFIX } from "../config";
import { apiRequest, jsonBody } from "../client";
import { Query, seg } from "../paths";
import type { AppNotification, NativeReminder } from "@/model/types";

export const notificationApi = {
  list(opts: { unreadOnly?: boolean; limit?: number; offset?: number } = {}) {
    const q = new Query()
      .present("unread_only", opts.unreadOnly === undefined ? undefined : opts.unreadOnly ? "true" : "false")
      .present("limit", opts.limit)
      .present("offset", opts.offset);
    return apiRequest<{ notifications: AppNotification[]; unread_count: number }>(`/notifications${q}`);
  },
  listNativeReminders(opts: { limit?: number; horizonHours?: number } = {}) {
    const q = new Query().present("limit", opts.limit).present("horizon_hours", opts.horizonHours);
    return apiRequest<{ reminders: NativeReminder[] }>(`/notifications/native-reminders${q}`);
  },
  async markRead(ids?: string[]) {
    await apiRequest("/notifications/read", { method: "POST", body: jsonBody({ notification_ids: ids ?? null }) });
  },
  async markSingleRead(id: string) {
    await apiRequest(`/notifications/read/${seg(id)}`, { method: "POST" });
  },
  getStreamUrl(): string {
    return `${API_BASE_URL}${API_PREFIX}/notifications/stream`;
  },
  // Offered by the service; no page calls it.
  getUnreadCount() {
    return apiRequest<unknown>("/notifications/unread-count");
  },
};
