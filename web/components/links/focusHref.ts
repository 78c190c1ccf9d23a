// Link to the focus page and the task summaries it is opened with.

export interface FocusStepSource {
  title: string;
  focus_step_id?: string | null;
  focus_step_title?: string | null;
  focus_step_estimated_minutes?: number | null;
  mva_step_id?: string | null;
  mva_title?: string | null;
  mva_estimated_minutes?: number | null;
  next_step?: { id?: string | null; title?: string | null } | null;
}

export interface FocusPreview {
  taskTitle: string;
  stepTitle: string;
  estimatedMinutes: number | null;
}

export interface FocusHrefOptions {
  source?: string;
  taskTitle?: string;
  stepTitle?: string;
  estimatedMinutes?: number | null;
}

const present = <T>(...values: Array<T | null | undefined>): T | null => {
  for (const v of values) if (v !== null && v !== undefined) return v;
  return null;
};

export function getTaskFocusStepId(task: FocusStepSource): string | null {
  return present(task.focus_step_id, task.next_step?.id, task.mva_step_id);
}

export function getTaskFocusPreview(task: FocusStepSource): FocusPreview {
  return {
    taskTitle: task.title,
    stepTitle: present(task.focus_step_title, task.next_step?.title, task.mva_title, task.title) ?? task.title,
    estimatedMinutes: present(task.focus_step_estimated_minutes, task.mva_estimated_minutes),
  };
}

/** The focus page starts at once for every entry except a Today task card, which waits for the user. */
export function shouldAutoStartFocusEntry(entry: string | null | undefined): boolean {
  return entry !== "today-task";
}

export function buildFocusHref(taskId: string | null, stepId: string | null, options: FocusHrefOptions = {}): string {
  const query = new URLSearchParams();
  query.set("task", taskId ?? "");
  query.set("step", stepId ?? "");
  if (options.source) query.set("entry", options.source);
  if (options.taskTitle) query.set("taskTitle", options.taskTitle);
  if (options.stepTitle) query.set("stepTitle", options.stepTitle);
  const minutes = options.estimatedMinutes;
  if (typeof minutes === "number" && Number.isFinite(minutes) && minutes > 0)
    query.set("estimatedMinutes", String(minutes));
  return "/focus?" + query.toString();
}
