import { useEffect } from "react";
import { useNavigate } from "react-router";
import { API_BASE_URL, API_PREFIX } from "@/api/config";
import { runtimeFetch } from "@/api/runtimeFetch";
import { Spinner } from "@/components/ui/Spinner";
import { rootTarget, type RootStatusAnswer } from "./rootTarget";

async function askStatus(): Promise<RootStatusAnswer> {
  try {
    const res = await runtimeFetch(`${API_BASE_URL}${API_PREFIX}/onboarding/status`, {
      credentials: "include",
      cache: "no-store",
    });
    let body: unknown;
    try {
      body = res.ok ? await res.json() : undefined;
    } catch {
      body = undefined;
    }
    return { kind: "reply", status: res.status, body };
  } catch (err) {
    console.error("Failed to load onboarding status:", err);
    return { kind: "network_error" };
  }
}

// The first page of every start: asks whether onboarding is done and moves on.
export default function RootPage() {
  const navigate = useNavigate();
  useEffect(() => {
    let left = false;
    void askStatus().then((answer) => {
      if (!left) navigate(rootTarget(answer), { replace: true });
    });
    return () => {
      left = true;
    };
  }, [navigate]);
  return (
    <div className="flex min-h-screen items-center justify-center">
      <Spinner />
    </div>
  );
}
