// Reloads a page's data when another page asked for it (a one-shot flag): checked when the page
// mounts, when the window gets the focus and when the page becomes visible again.
import { useEffect } from "react";
import { consumePageRefreshRequest, type RefreshPage } from "./refreshFlags";

export function usePageRefreshRequest(page: RefreshPage, reload: () => void): void {
  useEffect(() => {
    const check = () => {
      if (consumePageRefreshRequest(page)) reload();
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") check();
    };
    check();
    window.addEventListener("focus", check);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("focus", check);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [page, reload]);
}
