// Hands sign-in callbacks that reach the program as deep links (at start-up or from a later
// launch) to the callback handling, each address once per ten minutes in this window.
import { useEffect } from "react";
import { invoke, listen } from "@/native/bridge";
import type { Unlisten } from "@/native/globals";
import { getExternalBrowserAuthPlatform } from "./nativeAuth";
import { handleDesktopAuthCallbackUrl, isDesktopAuthCallbackUrl } from "./desktopCallback";
import { markCallbackHandled } from "./handledCallbacks";

export function handleDeepLinkUrl(raw: unknown): void {
  if (typeof raw !== "string") return;
  const url = raw.trim();
  if (!isDesktopAuthCallbackUrl(url)) {
    handleDesktopAuthCallbackUrl(url);
    return;
  }
  if (!markCallbackHandled(url)) return;
  handleDesktopAuthCallbackUrl(url);
}

function handleAll(urls: unknown): void {
  if (Array.isArray(urls)) for (const url of urls) handleDeepLinkUrl(url);
}

export function DesktopAuthDeepLinkListener() {
  useEffect(() => {
    if (!getExternalBrowserAuthPlatform()) return;
    let mounted = true;
    let unlisten: Unlisten | undefined;
    invoke<unknown>("plugin:deep-link|get_current")
      .catch(() => [])
      .then((urls) => {
        if (mounted) handleAll(urls ?? []);
      });
    listen<unknown>("deep-link://new-url", (event) => handleAll(event.payload))
      .then((stop) => {
        if (mounted) unlisten = stop;
        else stop();
      })
      .catch((err) => console.error("Failed to listen for sign-in links:", err));
    return () => {
      mounted = false;
      unlisten?.();
    };
  }, []);
  return null;
}
