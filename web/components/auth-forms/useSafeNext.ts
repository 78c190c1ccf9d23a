import { useEffect, useState } from "react";
import { useSearchParams } from "react-router";
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";

/**
 * The address's query once the page is mounted, none before. The exported pages are rendered
 * without a query, so the first render must not depend on it or hydration would not match.
 */
export function useMountedSearchParams(): URLSearchParams | undefined {
  const [params] = useSearchParams();
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  return mounted ? params : undefined;
}

/** The `next` path of the address when it is a safe path on this site. */
export function useSafeNext(): string | undefined {
  const params = useMountedSearchParams();
  return normalizeSafeReturnPath(params?.get("next"));
}

/**
 * The safe `next` path of an address's query, read when it is needed: a form submitted before the
 * page's first effect has run still goes where the address says.
 */
export function safeNextOf(search: string): string | undefined {
  return normalizeSafeReturnPath(new URLSearchParams(search).get("next"));
}
