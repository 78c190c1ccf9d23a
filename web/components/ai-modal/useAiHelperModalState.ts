// What a page keeps for its assistant modal: the open flag, the tab, a prepared chat request and
// the counter that clears the chat composer's context. A direct opening (an assistant button, a
// page control for the capture or timer tab) drops the pending request and the composer's context;
// an opening with a prepared request leaves the context that request brings. Closing drops the
// request. `onTasksChanged` runs after each reply that changed tasks or names a task. Closing (the
// close button, Escape, a saved capture, a started timer) gives the focus back to what opened the
// modal, or to the assistant button on screen when that is gone.
import { useCallback, useRef, useState } from "react";
import type { AIResponseMeta, PendingAction } from "@/components/chat/types";
import type { AiHelperTab } from "@/model/aiAssist";
import type { ChatContext } from "@/model/types";
import type { AiHelperModalProps } from "./AiHelperModal";

export interface AiHelperModalState {
  /** Opens the modal directly on a tab. */
  openOn: (tab: AiHelperTab) => void;
  /** Opens the chat tab with a prepared request. */
  openWithAction: (action: PendingAction) => void;
  /** Everything `AiHelperModal` takes. */
  modalProps: AiHelperModalProps;
}

function visibleAssistantButton(): HTMLElement | null {
  for (const el of document.querySelectorAll<HTMLElement>("[data-testid=ai-fab]")) {
    if (el.getClientRects().length > 0) return el;
  }
  return null;
}

export function useAiHelperModalState({ onTasksChanged }: { onTasksChanged?: () => void } = {}): AiHelperModalState {
  const [open, setOpen] = useState(false);
  const [activeTab, setActiveTab] = useState<AiHelperTab>("chat");
  const [pendingAction, setPendingAction] = useState<PendingAction | null>(null);
  const [clearComposerContextToken, setClearToken] = useState(0);
  const tasksChanged = useRef(onTasksChanged);
  tasksChanged.current = onTasksChanged;

  const openOn = useCallback((tab: AiHelperTab) => {
    setActiveTab(tab);
    setPendingAction(null);
    setClearToken((n) => n + 1);
    setOpen(true);
  }, []);
  const openWithAction = useCallback((action: PendingAction) => {
    setActiveTab("chat");
    setPendingAction(action);
    setOpen(true);
  }, []);
  const onClose = useCallback(() => {
    setOpen(false);
    setPendingAction(null);
  }, []);
  const onPendingActionConsumed = useCallback(() => setPendingAction(null), []);
  const onAIResponse = useCallback((_content: string, context: ChatContext | undefined, meta: AIResponseMeta) => {
    if (meta.hasTaskMutation || context?.task_id) tasksChanged.current?.();
  }, []);

  return {
    openOn,
    openWithAction,
    modalProps: {
      open,
      activeTab,
      onClose,
      onTabChange: setActiveTab,
      pendingAction,
      clearComposerContextToken,
      onPendingActionConsumed,
      onAIResponse,
      returnFocus: visibleAssistantButton,
    },
  };
}
