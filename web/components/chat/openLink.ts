// Links to outside pages: inside the desktop shell they open in the system browser, so the app
// window never navigates away.
import type { MouseEvent } from "react";
import { native_runtime_available } from "@/native/bridge";
import type { NorvantaWindow } from "@/native/globals";

export function openThroughShell(url: string): boolean {
  if (!native_runtime_available() || !/^(https?:|mailto:|tel:)/i.test(url)) return false;
  const opener = (window as unknown as NorvantaWindow).__NORVANTA__?.opener;
  if (!opener?.openUrl) return false;
  opener.openUrl(url).catch((err) => console.error("Failed to open link:", err));
  return true;
}

/**
 * Click handler for an outside link: hands it to the shell's opener when there is one. The shell
 * itself hands a click on a link that opens a new window to the opener before the page sees it;
 * such a click comes here already taken, and is not opened a second time.
 */
export function handleExternalLinkClick(event: MouseEvent<HTMLAnchorElement>): void {
  if (event.defaultPrevented) return;
  const href = event.currentTarget.href;
  if (href && openThroughShell(href)) event.preventDefault();
}
