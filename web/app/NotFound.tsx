/** The root layout's not-found view. */
export function NotFound() {
  return (
    <main className="flex min-h-screen items-center justify-center p-6" data-testid="not-found">
      <div className="flex items-center gap-4">
        <h1 className="border-r border-black/30 pr-4 text-2xl font-medium dark:border-white/30">404</h1>
        <h2 className="text-sm">This page could not be found.</h2>
      </div>
    </main>
  );
}
