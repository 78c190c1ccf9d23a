import { describe, expect, it, vi } from "vitest";
import {
  buildAiAssistPrompt,
  createContextFromTask,
  createPendingAction,
  createPromptOnlyPendingAction,
  handleTaskAiAssist,
  isTaskCompleted,
  normalizeTaskCompletion,
  type AiAssistTask,
} from "@/model/aiAssist";

const T = "写周报";
const S = "列出要点";
const D = "先写三条";

describe("assistant prompts", () => {
  it.each([
    [{ action: "plan" }, "请帮我规划任务「写周报」的执行方案。列出具体的步骤和时间安排，让我能立即开始行动。"],
    [{ action: "ai_plan" }, "请帮我规划任务「写周报」的执行方案。列出具体的步骤和时间安排，让我能立即开始行动。"],
    [{ action: "draft" }, "请帮我快速起草任务「写周报」的内容。给我一个可以直接使用或稍作修改的草稿。"],
    [{ action: "ai_research" }, "请帮我研究任务「写周报」相关的背景信息。给我一些关键知识点和参考资料。"],
    [{ action: "reply" }, "请帮我起草任务「写周报」的回复内容。给我一个专业、得体的回复模板。"],
    [{ action: "ai_review" }, "请帮我检查任务「写周报」的内容。指出可能的问题和改进建议。"],
    [{ action: "breakdown" }, "请帮我把任务「写周报」拆分成更小的可执行步骤。每个步骤应该在 15 分钟内完成。"],
    [{ action: "ai_breakdown" }, "请帮我把任务「写周报」拆分成更小的可执行步骤。每个步骤应该在 15 分钟内完成。"],
    [{ action: "motivate" }, "我正在准备开始任务「写周报」，但有点难以启动。请给我一些鼓励和具体的第一步建议。"],
    [
      { action: "reschedule", action_label: "Reschedule" },
      "我需要重新安排任务「写周报」的时间。请根据我的情况给出建议。",
    ],
    // "ai_reschedule" is not a spelling of the reschedule row.
    [{ action: "ai_reschedule" }, "请帮我处理任务「写周报」。"],
    [{ action: "translate", action_label: "Translate" }, "我正在做任务「写周报」，请帮我「Translate」。"],
    [{ action: "translate" }, "请帮我处理任务「写周报」。"],
    [{ source: "hero_quick_start" }, "我准备开始任务「写周报」。请帮我快速进入状态，告诉我具体应该怎么开始第一步。"],
    [{ source: "hero_quick_start", action_label: "Go" }, "我正在做任务「写周报」，请帮我「Go」。"],
    [{}, "请帮我处理任务「写周报」。"],
    [{ action: "constructor" }, "请帮我处理任务「写周报」。"],
  ])("%j", (extra, expected) => {
    expect(buildAiAssistPrompt({ task_title: T, ...extra })).toBe(expected);
  });

  it("names the step and appends the guide only when there is a description", () => {
    expect(buildAiAssistPrompt({ task_title: T, step_title: S, task_description: D, action: "plan" })).toBe(
      "请帮我规划任务「写周报」的步骤「列出要点」的执行方案。列出具体的步骤和时间安排，让我能立即开始行动。\n任务指南：先写三条",
    );
    expect(buildAiAssistPrompt({ task_title: T, step_title: "", task_description: "" })).toBe(
      "请帮我处理任务「写周报」。",
    );
  });

  it("builds contexts and pending actions", () => {
    const item: AiAssistTask = {
      id: "t1",
      title: T,
      next_step: { id: null, title: null },
      focus_step_id: "f1",
      focus_step_title: "F",
      mva_step_id: "m1",
      mva_title: "M",
      mva_description: D,
    };
    const context = createContextFromTask(item, "hero_quick_start", { action: "plan", label: "Plan" });
    expect(context).toEqual({
      source: "hero_quick_start",
      task_id: "t1",
      task_title: T,
      step_id: "f1",
      step_title: "F",
      action: "plan",
      action_label: "Plan",
      task_description: D,
    });
    expect(Object.keys(createContextFromTask({ id: "t", title: "x" }, "s"))).toEqual([
      "source",
      "task_id",
      "task_title",
    ]);
    expect(createPendingAction(context)).toEqual({ context, prompt: buildAiAssistPrompt(context), autoSubmit: false });
    expect(createPromptOnlyPendingAction("hi", true)).toEqual({ context: null, prompt: "hi", autoSubmit: true });
  });
});

describe("completion", () => {
  it.each([
    [{ status: "in_progress", completed_at: "2026-01-01T00:00:00Z" }, false, "in_progress"],
    [{ status: "archived", completed_at: "2026-01-01T00:00:00Z" }, true, "archived"],
    [{ status: "done", completed_at: "2026-01-01T00:00:00Z" }, true, "completed"],
    [{ status: "done" }, false, "done"],
    [{ status: "completed" }, true, "completed"],
  ])("%j", (task, completed, normalised) => {
    expect(isTaskCompleted(task)).toBe(completed);
    expect(normalizeTaskCompletion(task).status).toBe(normalised);
  });

  it("an absent task is not completed", () => {
    expect(isTaskCompleted(undefined)).toBe(false);
    expect(isTaskCompleted(null)).toBe(false);
  });
});

describe("routing an AI-assist click", () => {
  const listItem: AiAssistTask = {
    id: "t1",
    title: T,
    is_draft: true,
    next_step: { id: "n1", title: "N" },
    focus_step_description: D,
  };
  const fullTask: AiAssistTask = {
    id: "t2",
    title: T,
    description: "task notes",
    mva_step_id: "s2",
    steps: [
      { id: "s1", title: "one" },
      { id: "s2", title: "two", description: "step notes" },
    ],
  };

  function route(options: Partial<Parameters<typeof handleTaskAiAssist>[0]> & { task: AiAssistTask }) {
    const openAiHelper = vi.fn();
    const openAiHelperWithAction = vi.fn();
    handleTaskAiAssist({ openAiHelper, openAiHelperWithAction, ...options });
    return { openAiHelper, openAiHelperWithAction };
  }

  it.each(["timer", "capture"])("%s opens that tab of the modal", (action) => {
    const { openAiHelper, openAiHelperWithAction } = route({
      task: listItem,
      quickAction: { action },
      openDecomposeTask: vi.fn(),
    });
    expect(openAiHelper).toHaveBeenCalledWith(action);
    expect(openAiHelperWithAction).not.toHaveBeenCalled();
  });

  it("decompose and drafts go to the task page only when the page gives a way there", () => {
    const openDecomposeTask = vi.fn();
    route({ task: listItem, quickAction: { action: "decompose" }, openDecomposeTask });
    route({ task: listItem, treatDraftAsDecompose: true, openDecomposeTask });
    expect(openDecomposeTask).toHaveBeenCalledTimes(2);

    // A draft with a chip other than decompose is not a breakdown request.
    const chip = route({
      task: listItem,
      quickAction: { action: "plan" },
      treatDraftAsDecompose: true,
      openDecomposeTask: vi.fn(),
    });
    expect(chip.openAiHelperWithAction).toHaveBeenCalledOnce();

    const noWay = route({ task: listItem, treatDraftAsDecompose: true });
    expect(noWay.openAiHelperWithAction.mock.calls[0][0].prompt).toBe(
      "请帮我处理任务「写周报」的步骤「N」。\n任务指南：先写三条",
    );
  });

  it("a list item takes its step from the summaries", () => {
    const { openAiHelperWithAction } = route({ task: listItem, quickAction: { action: "plan", label: "Plan" } });
    expect(openAiHelperWithAction).toHaveBeenCalledWith({
      context: {
        source: "timeline_quick_action",
        task_id: "t1",
        task_title: T,
        step_id: "n1",
        step_title: "N",
        action: "plan",
        action_label: "Plan",
        task_description: D,
      },
      prompt:
        "请帮我规划任务「写周报」的步骤「N」的执行方案。列出具体的步骤和时间安排，让我能立即开始行动。\n任务指南：先写三条",
      autoSubmit: false,
    });
  });

  it("a full task takes its MVA step from the list, else only its own description", () => {
    const withMva = route({ task: fullTask }).openAiHelperWithAction.mock.calls[0][0];
    expect(withMva.context).toEqual({
      source: "timeline_ai_assist",
      task_id: "t2",
      task_title: T,
      step_id: "s2",
      step_title: "two",
      task_description: "step notes",
    });
    const missing = route({
      task: { ...fullTask, mva_step_id: "gone", next_step: { id: "x", title: "X" } },
      source: "task_page",
    }).openAiHelperWithAction.mock.calls[0][0];
    expect(missing.context).toEqual({
      source: "task_page",
      task_id: "t2",
      task_title: T,
      task_description: "task notes",
    });
    const given = route({ task: fullTask, step: { id: "s1", title: "one" } }).openAiHelperWithAction.mock.calls[0][0];
    expect(given.context.step_id).toBe("s1");
    expect(given.context.task_description).toBe("task notes");
  });
});
