import { useLocation, useNavigate } from "react-router";
import { useAuth } from "@/lib/auth/AuthProvider";
import { Spinner } from "@/components/ui/Spinner";
import { useRouteAfterSignIn } from "@/lib/auth/routeAfterSignIn";
import { useDesktopAuthCompletion } from "./useDesktopAuthCompletion";

export default function AuthCompletePage() {
  const { user, loading, completeDesktopAuth } = useAuth();
  const location = useLocation();
  const navigate = useNavigate();
  const routeAfterSignIn = useRouteAfterSignIn();
  useDesktopAuthCompletion({
    search: location.search,
    user,
    loading,
    completeDesktopAuth,
    routeAfterSignIn,
    replacePage: (path) => navigate(path, { replace: true }),
  });
  return (
    <main
      className="flex min-h-screen items-center justify-center bg-amber-50 dark:bg-stone-950"
      data-testid="auth-complete"
    >
      <Spinner />
    </main>
  );
}
