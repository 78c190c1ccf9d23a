// Requests for the assistant about a task or one of its steps: the chat context, the prompt, and the
// router that turns an AI-assist click or a quick action into the right reaction. The prompts are
// fixed Chinese texts whatever the interface language. Nothing here calls the cloud service.
import type { AiQuickAction, ChatContext } from "./types";

export { isTaskCompleted, normalizeTaskCompletion } from "./tasks";

/** A prepared request for the chat panel of the AI modal. */
export interface PendingAction {
  context: ChatContext | null;
  prompt: string;
  /** true: the chat sends the prompt at once; false: it waits in the composer. */
  autoSubmit: boolean;
}

/** What the assistant functions read of a full task (it has `steps`) or of a list item (it has summaries). */
export interface AiAssistTask {
  id: string;
  title: string;
  description?: string | null;
  steps?: Array<{ id: string; title: string; description?: string | null }> | null;
  mva_step_id?: string | null;
  mva_title?: string | null;
  mva_description?: string | null;
  focus_step_id?: string | null;
  focus_step_title?: string | null;
  focus_step_description?: string | null;
  next_step?: { id?: string | null; title?: string | null } | null;
  is_draft?: boolean | null;
}

export type AiHelperTab = "chat" | "capture" | "timer";

type Maybe = string | null | undefined;

/** The first value that is present (not null or absent). */
function firstPresent(...values: Maybe[]): string | undefined {
  for (const v of values) if (v !== null && v !== undefined) return v;
  return undefined;
}

/** Leaves out members that are absent. */
function compact(context: ChatContext): ChatContext {
  const out: ChatContext = {};
  for (const [key, value] of Object.entries(context) as Array<[keyof ChatContext, string | undefined]>) {
    if (value !== undefined && value !== null) out[key] = value;
  }
  return out;
}

export function createContextFromTask(
  task: AiAssistTask,
  source: string,
  quickAction?: Pick<AiQuickAction, "action" | "label"> | null,
): ChatContext {
  return compact({
    source,
    task_id: task.id,
    task_title: task.title,
    step_id: firstPresent(task.next_step?.id, task.focus_step_id, task.mva_step_id),
    step_title: firstPresent(task.next_step?.title, task.focus_step_title, task.mva_title),
    action: quickAction?.action ?? undefined,
    action_label: quickAction?.label ?? undefined,
    task_description: firstPresent(task.focus_step_description, task.mva_description),
  });
}

// Lead-in and tail per action code; both spellings of an action share one row.
const ACTION_PROMPTS: Record<string, [string, string]> = {
  draft: ["请帮我快速起草", "的内容。给我一个可以直接使用或稍作修改的草稿。"],
  plan: ["请帮我规划", "的执行方案。列出具体的步骤和时间安排，让我能立即开始行动。"],
  research: ["请帮我研究", "相关的背景信息。给我一些关键知识点和参考资料。"],
  reply: ["请帮我起草", "的回复内容。给我一个专业、得体的回复模板。"],
  review: ["请帮我检查", "的内容。指出可能的问题和改进建议。"],
  breakdown: ["请帮我把", "拆分成更小的可执行步骤。每个步骤应该在 15 分钟内完成。"],
  motivate: ["我正在准备开始", "，但有点难以启动。请给我一些鼓励和具体的第一步建议。"],
};

function leadAndTail(context: ChatContext): [string, string] {
  const action = context.action ?? "";
  if (action === "reschedule") return ["我需要重新安排", "的时间。请根据我的情况给出建议。"];
  const bare = action.startsWith("ai_") ? action.slice(3) : action;
  const row = Object.prototype.hasOwnProperty.call(ACTION_PROMPTS, bare) ? ACTION_PROMPTS[bare] : undefined;
  if (row) return row;
  const label = context.action_label;
  if (label) return ["我正在做", "，请帮我「" + label + "」。"];
  if (context.source === "hero_quick_start")
    return ["我准备开始", "。请帮我快速进入状态，告诉我具体应该怎么开始第一步。"];
  return ["请帮我处理", "。"];
}

/** The message for the assistant that a context asks for. */
export function buildAiAssistPrompt(context: ChatContext): string {
  const title = context.task_title ?? "";
  const step = context.step_title;
  const target = step ? "任务「" + title + "」的步骤「" + step + "」" : "任务「" + title + "」";
  const guide = context.task_description ? "\n任务指南：" + context.task_description : "";
  const [lead, tail] = leadAndTail(context);
  return lead + target + tail + guide;
}

export function createPendingAction(context: ChatContext, autoSubmit = false): PendingAction {
  return { context, prompt: buildAiAssistPrompt(context), autoSubmit };
}

export function createPromptOnlyPendingAction(
  prompt: string,
  autoSubmit = false,
  context: ChatContext | null = null,
): PendingAction {
  return { context, prompt, autoSubmit };
}

export interface TaskAiAssistOptions<T extends AiAssistTask = AiAssistTask> {
  task: T;
  quickAction?: AiQuickAction | null;
  step?: { id: string; title: string; description?: string | null } | null;
  openAiHelper: (tab: AiHelperTab) => void;
  openAiHelperWithAction: (action: PendingAction) => void;
  openDecomposeTask?: (task: T) => void;
  treatDraftAsDecompose?: boolean;
  source?: string;
}

/** Routes an AI-assist click or a quick action: a modal tab, the task page, or the chat with a prompt. */
export function handleTaskAiAssist<T extends AiAssistTask>(options: TaskAiAssistOptions<T>): void {
  const { task, quickAction, openDecomposeTask } = options;
  const action = quickAction?.action;
  if (action === "timer" || action === "capture") {
    options.openAiHelper(action);
    return;
  }
  if (
    openDecomposeTask &&
    (action === "decompose" || (!quickAction && options.treatDraftAsDecompose && task.is_draft === true))
  ) {
    openDecomposeTask(task);
    return;
  }

  const hasSteps = Array.isArray(task.steps);
  let focus = options.step ?? null;
  if (!focus && hasSteps && task.mva_step_id) {
    const found = task.steps!.find((s) => s.id === task.mva_step_id);
    if (found) focus = { id: found.id, title: found.title, description: found.description };
  }

  let stepId: string | undefined = focus?.id;
  let stepTitle: string | undefined = focus?.title;
  if (!focus && !hasSteps) {
    stepId = firstPresent(task.next_step?.id, task.focus_step_id, task.mva_step_id);
    stepTitle = firstPresent(task.next_step?.title, task.focus_step_title, task.mva_title);
  }
  const description = firstPresent(
    focus?.description,
    hasSteps ? task.description : firstPresent(task.focus_step_description, task.mva_description),
  );

  const context = compact({
    source: options.source ?? (quickAction ? "timeline_quick_action" : "timeline_ai_assist"),
    task_id: task.id,
    task_title: task.title,
    step_id: stepId,
    step_title: stepTitle,
    action: quickAction?.action ?? undefined,
    action_label: quickAction?.label ?? undefined,
    task_description: description,
  });
  options.openAiHelperWithAction(createPendingAction(context, false));
}

export const handleTimelineTaskAiAssist = handleTaskAiAssist;
