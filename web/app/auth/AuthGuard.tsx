import type { ReactNode } from "react";
import { Spinner } from "../ui/Spinner";

export function AuthGuard({ children }: { children: ReactNode }) {
  if (typeof window === "undefined") return <Spinner />;
  return <>{children}</>;
}
