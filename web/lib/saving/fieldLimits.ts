// The service's limits of what may be typed into its fields (in characters), and the limit named by
// a refusal: the fields keep these limits, and a refused edit says its limit instead of a retry.
import { ApiError } from "@/api/ApiError";

export const fieldLimits = {
  title: 500,
  text: 20_000,
  inboxContent: 10_000,
  chatMessage: 20_000,
  displayName: 100,
} as const;

/** The limit a 422 names ("At most N characters", string_too_long), or null for any other failure. */
export function refusedLimit(err: unknown): number | null {
  if (!(err instanceof ApiError) || err.status !== 422) return null;
  const body = err.body as { detail?: unknown } | null;
  const detail = Array.isArray(body?.detail) ? body.detail : [];
  for (const item of detail as Array<{ type?: unknown; msg?: unknown }>) {
    if (item?.type !== "string_too_long") continue;
    const limit = typeof item.msg === "string" ? /(\d+)/.exec(item.msg) : null;
    if (limit) return Number(limit[1]);
  }
  return null;
}
