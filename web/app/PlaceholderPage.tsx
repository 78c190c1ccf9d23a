import { ROUTES, type PageKey } from "./routeTable";

/** Stand-in for a page whose own work has not landed yet: shows the page's title. */
export function PlaceholderPage({ pageKey }: { pageKey: PageKey }) {
  const title = ROUTES.find((r) => r.key === pageKey)?.title ?? "Norvanta";
  return (
    <main className="mx-auto flex min-h-screen max-w-2xl flex-col items-center justify-center gap-4 p-6">
      <h1 className="text-2xl font-semibold" data-testid="page-title">
        {title}
      </h1>
    </main>
  );
}
