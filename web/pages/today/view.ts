// Which view the Today page shows, what its task area holds, and the address of a view change.

export type TaskView = "timeline" | "text";
export type HeroVariant = "starter" | "default";
export type EntryPreference = "starter" | "default" | "text";

/** `taskView` of the address; any value but the two views counts as absent. */
export function parseTaskView(value: string | null | undefined): TaskView | null {
  return value === "timeline" || value === "text" ? value : null;
}

export function chooseTaskView(fromQuery: TaskView | null, preference: string | null | undefined): TaskView {
  if (fromQuery) return fromQuery;
  return preference === "text" ? "text" : "timeline";
}

/** The hero variant a stored preference gives (an absent one counts as "starter"). */
export function heroVariantOf(preference: string | null | undefined): HeroVariant {
  return preference === "default" ? "default" : "starter";
}

export type TaskArea = "skeleton" | "text" | "starter" | "default" | "empty";

export interface TaskAreaInputs {
  queryView: TaskView | null;
  /** The stored preferences have been settled (answered, or failed). */
  preferenceSettled: boolean;
  view: TaskView;
  loading: boolean;
  variant: HeroVariant;
  hasCurrentMva: boolean;
}

/** What the task area shows, tested in this order. */
export function taskAreaOf(i: TaskAreaInputs): TaskArea {
  if ((!i.queryView && !i.preferenceSettled) || (i.view === "timeline" && i.loading)) return "skeleton";
  if (i.view === "text") return "text";
  if (i.variant === "starter") return "starter";
  if (i.hasCurrentMva) return "default";
  return "empty";
}

/** The Today address with `taskView` set and the other query keys kept. */
export function taskViewHref(currentSearch: string, view: TaskView): string {
  const query = new URLSearchParams(currentSearch);
  query.set("taskView", view);
  return "/today?" + query.toString();
}
