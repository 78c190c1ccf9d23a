// Turning an inbox item into a task, or going on with the task it already links.
import { buildTaskPageHref } from "@/components/links/taskHref";
import type { InboxItem, Task } from "@/model/types";

export interface MakeTaskApi {
  getItem: (id: string) => Promise<InboxItem>;
  setTaskCategory: (id: string) => Promise<InboxItem>;
  getTask: (id: string) => Promise<Task>;
  decompose: (body: { title: string; inbox_item_id: string; density: number }) => Promise<{ task: Task }>;
  storeDensity: (taskId: string) => Promise<unknown>;
  /** The item as it now stands, to put in place in the list. */
  itemChanged: (item: InboxItem) => void;
  requestRefresh: () => void;
}

/** The task page to open. Failures reject; the caller stays on the inbox. */
export async function makeTaskFromItem(
  itemId: string,
  options: { autoDecompose?: boolean },
  api: MakeTaskApi,
): Promise<string> {
  let item = await api.getItem(itemId);
  if (item.category !== "task") item = await api.setTaskCategory(itemId);
  api.itemChanged(item);
  api.requestRefresh();
  if (item.task_id) {
    const task = await api.getTask(item.task_id);
    const noSteps = !task.steps || task.steps.length === 0;
    return buildTaskPageHref(task.id, {
      sourcePage: "inbox",
      autoDecompose: options.autoDecompose === true || noSteps,
    });
  }
  const made = await api.decompose({ title: item.content, inbox_item_id: item.id, density: 2 });
  api.storeDensity(made.task.id).catch(() => undefined);
  api.requestRefresh();
  return buildTaskPageHref(made.task.id, { sourcePage: "inbox" });
}
