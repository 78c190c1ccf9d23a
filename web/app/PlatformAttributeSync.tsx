import { useLayoutEffect } from "react";
import { native_runtime_available, os } from "@/native/bridge";

export function detectPlatformAttribute(): string | undefined {
  try {
    if (native_runtime_available()) {
      const type = os.type();
      if (type) return type;
    }
  } catch {
    // fall through to the browser's data
  }
  const nav = navigator as Navigator & { userAgentData?: { platform?: string } };
  const hinted = nav.userAgentData?.platform;
  if (hinted) return hinted.toLowerCase();
  const ua = nav.userAgent || "";
  if (/android/i.test(ua)) return "android";
  if (/iphone|ipad|ipod/i.test(ua)) return "ios";
  return undefined;
}

/** Writes the platform word to the root element's "data-platform" before the first paint. */
export function PlatformAttributeSync() {
  useLayoutEffect(() => {
    const platform = detectPlatformAttribute();
    if (platform) document.documentElement.setAttribute("data-platform", platform);
  }, []);
  return null;
}
