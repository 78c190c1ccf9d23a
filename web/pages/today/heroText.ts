// What the default hero shows of the current MVA.
import type { TimelineTaskItem } from "@/components/timeline";

export function displayedStep(mva: TimelineTaskItem): string {
  return mva.focus_step_title || mva.mva_title || mva.title;
}

/** The non-empty parts of the description line, joined by " · "; null when all are empty. */
export function heroDescription(
  mva: TimelineTaskItem,
  t: (key: string, values?: Record<string, string | number>) => string,
): string | null {
  const minutes = mva.focus_step_estimated_minutes ?? mva.mva_estimated_minutes;
  const parts = [
    t("currentTaskLabel", { title: mva.title }),
    minutes !== null && minutes !== undefined ? t("estimatedMinutes", { minutes }) : "",
    mva.focus_step_description || mva.mva_description || "",
  ].filter((p) => p !== "");
  return parts.length > 0 ? parts.join(" · ") : null;
}
