import { Suspense, type ReactNode } from "react";
import { Route, Routes } from "react-router";
import { ROUTES, type RouteEntry } from "./routeTable";
import { PAGE_MODULES } from "./pageModules";
import { NotFound } from "./NotFound";
import { AuthGuard } from "@/lib/auth/AuthGuard";
import { Spinner } from "@/components/ui/Spinner";

function RouteElement({ entry }: { entry: RouteEntry }): ReactNode {
  const Page = PAGE_MODULES[entry.key];
  const page = (
    <Suspense fallback={<Spinner />}>
      <Page />
    </Suspense>
  );
  return entry.needsAuth ? <AuthGuard>{page}</AuthGuard> : page;
}

export function AppRoutes() {
  return (
    <Routes>
      {ROUTES.map((entry) => (
        <Route key={entry.key} path={entry.path} element={<RouteElement entry={entry} />} />
      ))}
      <Route path="*" element={<NotFound />} />
    </Routes>
  );
}
