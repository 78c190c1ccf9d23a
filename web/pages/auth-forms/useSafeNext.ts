import { useSearchParams } from "react-router";
import { normalizeSafeReturnPath } from "@/app/safeReturnPath";

export function useSafeNext(): string | undefined {
  const [params] = useSearchParams();
  return normalizeSafeReturnPath(params.get("next"));
}
