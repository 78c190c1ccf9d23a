// Asking for permission to show notifications: through the desktop shell's notification module,
// else the browser's own request.
import { invoke, native_runtime_available } from "@/native/bridge";

export async function requestNotificationPermission(): Promise<NotificationPermission | string> {
  if (native_runtime_available()) {
    if ((await invoke<unknown>("plugin:notification|is_permission_granted")) === true) return "granted";
    const answer = await invoke<unknown>("plugin:notification|request_permission");
    return answer === "granted" ? "granted" : "denied";
  }
  if (typeof Notification === "undefined" || typeof Notification.requestPermission !== "function") return "denied";
  return Notification.requestPermission();
}
