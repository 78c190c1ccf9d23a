import { ROUTES, type PageKey } from "./routeTable";
import { DesktopSidebar } from "./nav/DesktopSidebar";
import { MobileBottomNav } from "./nav/MobileBottomNav";

// Which navigation bars a page shows: [sidebar key, bottom bar key].
const NAV_KEYS: Partial<Record<PageKey, [string, string]>> = {
  today: ["today", "today"],
  tasks: ["inbox", "inbox"],
  inbox: ["inbox", "inbox"],
  journey: ["inbox", "inbox"],
  review: ["review", "review"],
  companionReview: ["review", "review"],
  settings: ["settings", "me"],
  localRuntime: ["settings", "me"],
};

/** Stand-in for a page whose own work has not landed yet: shows the page's title inside its frame. */
export function PlaceholderPage({ pageKey }: { pageKey: PageKey }) {
  const title = ROUTES.find((r) => r.key === pageKey)?.title ?? "Norvanta";
  const nav = NAV_KEYS[pageKey];
  return (
    <div className="flex min-h-screen">
      {nav ? <DesktopSidebar activeKey={nav[0]} /> : null}
      <main className="mx-auto flex max-w-2xl flex-1 flex-col items-center justify-center gap-4 p-6">
        <h1 className="text-2xl font-semibold" data-testid="page-title">
          {title}
        </h1>
      </main>
      {nav ? <MobileBottomNav activeKey={nav[1]} /> : null}
    </div>
  );
}
