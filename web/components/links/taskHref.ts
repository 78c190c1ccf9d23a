// Link to the task page: "from", "autoFocusTitle" and "autoDecompose", each only when given, in that order.
export interface TaskPageHrefOptions {
  sourcePage?: string;
  autoFocusTitle?: boolean;
  autoDecompose?: boolean;
}

export function buildTaskPageHref(taskId: string, options: TaskPageHrefOptions = {}): string {
  const query = new URLSearchParams();
  if (options.sourcePage) query.set("from", options.sourcePage);
  if (options.autoFocusTitle) query.set("autoFocusTitle", "1");
  if (options.autoDecompose) query.set("autoDecompose", "1");
  const path = "/task/" + encodeURIComponent(taskId);
  const text = query.toString();
  return text ? path + "?" + text : path;
}
