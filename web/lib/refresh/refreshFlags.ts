// One-shot flags through which one page asks another to reload its data (session storage).
export type RefreshPage = "today" | "tasks" | "inbox";
const PREFIX = "kelvra-app-web:refresh:";

export function requestPageRefresh(page: RefreshPage): void {
  window.sessionStorage.setItem(PREFIX + page, "1");
}

export function consumePageRefreshRequest(page: RefreshPage): boolean {
  if (window.sessionStorage.getItem(PREFIX + page) !== "1") return false;
  window.sessionStorage.removeItem(PREFIX + page);
  return true;
}
