// Keeps the native mirrors (the managed calendar, the phones' scheduled reminders) in step with the
// tasks while the Today page is shown. Renders nothing.
import { useEffect } from "react";
import { NATIVE_REMINDER_SYNC_EVENT } from "@/api/reminderSync";
import { onBackToWindow } from "@/lib/refresh/backToWindow";
import { singleFlight } from "@/lib/refresh/singleFlight";
import { syncCalendarMirror, syncReminders } from "./syncJobs";

export const SYNC_INTERVAL_MS = 60000;

export function NativeSyncBridge() {
  useEffect(() => {
    let stopped = false;
    const isStopped = () => stopped;
    const run = singleFlight(async () => {
      await Promise.all([
        syncCalendarMirror().catch((err) => {
          if (!stopped) console.error("Failed to sync native calendar mirror:", err);
        }),
        syncReminders(isStopped).catch((err) => {
          if (!stopped) console.error("Failed to sync native reminders:", err);
        }),
      ]);
    });
    const trigger = () => {
      if (!stopped) void run();
    };
    trigger();
    const timer = setInterval(trigger, SYNC_INTERVAL_MS);
    const stopWatching = onBackToWindow(trigger);
    window.addEventListener(NATIVE_REMINDER_SYNC_EVENT, trigger);
    return () => {
      stopped = true;
      clearInterval(timer);
      stopWatching();
      window.removeEventListener(NATIVE_REMINDER_SYNC_EVENT, trigger);
    };
  }, []);
  return null;
}
