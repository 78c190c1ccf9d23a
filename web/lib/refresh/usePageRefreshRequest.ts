// Reloads a page's data when another page asked for it (a one-shot flag): checked when the page
// mounts and when the person comes back to the window.
import { useEffect } from "react";
import { onBackToWindow } from "./backToWindow";
import { consumePageRefreshRequest, type RefreshPage } from "./refreshFlags";

export function usePageRefreshRequest(page: RefreshPage, reload: () => void): void {
  useEffect(() => {
    const check = () => {
      if (consumePageRefreshRequest(page)) reload();
    };
    check();
    return onBackToWindow(check);
  }, [page, reload]);
}
