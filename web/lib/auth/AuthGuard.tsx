import { useEffect, type ReactNode } from "react";
import { useNavigate } from "react-router";
import { Spinner } from "@/components/ui/Spinner";
import { useAuth } from "./AuthProvider";

export function AuthGuard({ children, redirectTo = "/login" }: { children: ReactNode; redirectTo?: string }) {
  const { user, loading } = useAuth();
  const navigate = useNavigate();
  useEffect(() => {
    if (!loading && !user) navigate(redirectTo, { replace: true });
  }, [loading, user, navigate, redirectTo]);
  if (loading || !user) return <Spinner />;
  return <>{children}</>;
}
