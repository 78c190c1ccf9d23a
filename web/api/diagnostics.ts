import { mobile_platform, native_runtime_available } from "@/native/bridge";

/** Console diagnostics of the cloud client, written only inside the native runtime. */
export function logNativeApiEvent(
  level: "warn" | "error",
  message: string,
  details: Record<string, unknown> = {},
): void {
  if (!native_runtime_available()) return;
  const record = { ...details, platform: mobile_platform() ?? "desktop" };
  if (level === "error") console.error(message, record);
  else console.warn(message, record);
}
