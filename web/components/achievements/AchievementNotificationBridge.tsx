// Turns "achievement_unlocked" notifications from the stream into a toast that opens the overlay.
import { useEffect } from "react";
import { useTranslations } from "use-intl";
import { notificationApi } from "@/api";
import { useAuth } from "@/lib/auth/AuthProvider";
import { toast } from "@/components/toast/store";
import { ToastActionButton } from "@/components/toast/ToastActionButton";
import type { Achievement } from "@/model/types";
import { openNotificationStream } from "@/components/notifications/stream";
import { replayAchievementUnlock } from "./queue";
import { achievementFromNotification } from "./rules";

export const ACHIEVEMENT_TOAST_MS = 10000;

export function AchievementNotificationBridge() {
  const t = useTranslations("AchievementNotificationBridge");
  const { user } = useAuth();
  const signedIn = Boolean(user);

  useEffect(() => {
    if (!signedIn) return;
    return openNotificationStream(notificationApi.getStreamUrl(), {
      onNotification: (data) => {
        let parsed: unknown;
        try {
          parsed = JSON.parse(data);
        } catch (err) {
          console.error("Failed to parse achievement notification:", err);
          return;
        }
        const achievement = achievementFromNotification(parsed);
        if (!achievement) return;
        const n = parsed as { id?: unknown; message?: unknown; is_read?: unknown };
        const openIt = (a: Achievement) => {
          replayAchievementUnlock(a);
          if (n.is_read !== true && typeof n.id === "string") {
            notificationApi
              .markSingleRead(n.id)
              .catch((err) => console.error("Failed to mark achievement notification as read:", err));
          }
        };
        let opened = false;
        const openOnce = () => {
          if (opened) return;
          opened = true;
          openIt(achievement);
          handle.dismiss();
        };
        const handle = toast({
          title: t("title"),
          description: (
            <span
              role="button"
              tabIndex={0}
              className="cursor-pointer"
              onClick={openOnce}
              onKeyDown={(e) => {
                if (e.key !== "Enter" && e.key !== " ") return;
                e.preventDefault();
                openOnce();
              }}
            >
              {typeof n.message === "string" && n.message ? n.message : t("description")}
            </span>
          ),
          duration: ACHIEVEMENT_TOAST_MS,
          action: (
            <ToastActionButton
              label={t("actionLabel")}
              altText={t("actionAltText")}
              onClick={openOnce}
              opens="achievement"
            />
          ),
        });
      },
    });
  }, [t, signedIn]);
  return null;
}
