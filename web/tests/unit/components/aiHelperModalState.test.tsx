import { describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useAiHelperModalState, type AiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import type { PendingAction } from "@/model/aiAssist";

const action: PendingAction = { prompt: "Help with the report", context: { task_id: "t1" }, autoSubmit: false };

type Step = (s: AiHelperModalState) => void;
const openChat: Step = (s) => s.openOn("chat");
const openTimer: Step = (s) => s.openOn("timer");
const openAction: Step = (s) => s.openWithAction(action);
const consume: Step = (s) => s.modalProps.onPendingActionConsumed?.();
const close: Step = (s) => s.modalProps.onClose();
const pickCapture: Step = (s) => s.modalProps.onTabChange("capture");

function run(steps: Step[]) {
  const view = renderHook(() => useAiHelperModalState());
  const start = view.result.current.modalProps.clearComposerContextToken ?? 0;
  for (const step of steps) act(() => step(view.result.current));
  const { open, activeTab, pendingAction, clearComposerContextToken } = view.result.current.modalProps;
  return { open, activeTab, pendingAction, clears: (clearComposerContextToken ?? 0) - start };
}

describe("the assistant modal state of a page", () => {
  it.each<[string, Step[], ReturnType<typeof run>]>([
    ["starts closed on chat", [], { open: false, activeTab: "chat", pendingAction: null, clears: 0 }],
    [
      "a direct opening clears the composer",
      [openTimer],
      { open: true, activeTab: "timer", pendingAction: null, clears: 1 },
    ],
    [
      "each direct opening clears again",
      [openChat, close, openChat],
      { open: true, activeTab: "chat", pendingAction: null, clears: 2 },
    ],
    [
      "a prepared request opens the chat",
      [openTimer, close, openAction],
      { open: true, activeTab: "chat", pendingAction: action, clears: 1 },
    ],
    // The request's context stays in the composer after the chat took the request.
    [
      "a consumed request keeps the composer",
      [openAction, consume],
      { open: true, activeTab: "chat", pendingAction: null, clears: 0 },
    ],
    [
      "closing drops an untaken request",
      [openAction, close],
      { open: false, activeTab: "chat", pendingAction: null, clears: 0 },
    ],
    [
      "a direct opening drops an untaken request",
      [openAction, openTimer],
      { open: true, activeTab: "timer", pendingAction: null, clears: 1 },
    ],
    [
      "the tab bar moves the tab only",
      [openChat, pickCapture],
      { open: true, activeTab: "capture", pendingAction: null, clears: 1 },
    ],
  ])("%s", (_name, steps, expected) => {
    expect(run(steps)).toEqual(expected);
  });

  it("refreshes the page after a reply that changed tasks or names a task, with the latest callback", () => {
    const first = vi.fn();
    const latest = vi.fn();
    const view = renderHook(({ cb }) => useAiHelperModalState({ onTasksChanged: cb }), { initialProps: { cb: first } });
    view.rerender({ cb: latest });
    const respond = view.result.current.modalProps.onAIResponse!;
    respond("done", undefined, { hasTaskMutation: false, mutationTools: [] });
    respond("done", { task_id: "t1" }, { hasTaskMutation: false, mutationTools: [] });
    respond("done", undefined, { hasTaskMutation: true, mutationTools: [] });
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledTimes(2);
  });
});
