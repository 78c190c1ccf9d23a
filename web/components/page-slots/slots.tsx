// The shared pieces on the task, task list, inbox and focus pages, each behind the page's side of
// its contract (the data and handlers the piece receives):
//   AssistantModalSlot   -> the AI modal (chat, capture and timer tabs)
//   QuickTimerSlot       -> the quick-timer provider and its toast around a page
//   QuickTimerPanelSlot  -> the quick-timer panel inside the focus page's overlay
import { useEffect, useState, type ReactNode } from "react";
import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { JourneyDashboard } from "@/components/journeys/JourneyDashboard";
import { QuickTimerPanel } from "@/components/quick-timer";
import type { AiHelperTab, PendingAction } from "@/model/aiAssist";

export interface AssistantState {
  open: boolean;
  tab: AiHelperTab;
  pendingAction: PendingAction | null;
}

export const CLOSED_ASSISTANT: AssistantState = { open: false, tab: "chat", pendingAction: null };

export interface AssistantModalProps {
  state: AssistantState;
  onOpen: (tab: AiHelperTab) => void;
  onClose: () => void;
  onPendingActionConsumed: () => void;
  onTasksChanged?: () => void;
}

/** The AI modal; the tab follows each opening and the modal's own tab bar. */
export function AssistantModalSlot({
  state,
  onClose,
  onPendingActionConsumed,
  onTasksChanged,
}: AssistantModalProps): ReactNode {
  const [tab, setTab] = useState<AiHelperTab>(state.tab);
  const [openings, setOpenings] = useState(0);
  useEffect(() => {
    setTab(state.tab);
    if (state.open && !state.pendingAction) setOpenings((n) => n + 1);
  }, [state.tab, state.open, state.pendingAction]);
  return (
    <AiHelperModal
      open={state.open}
      activeTab={tab}
      onClose={onClose}
      onTabChange={setTab}
      pendingAction={state.pendingAction}
      clearComposerContextToken={openings}
      onPendingActionConsumed={onPendingActionConsumed}
      onAIResponse={(_content, context, meta) => {
        if (meta.hasTaskMutation || context?.task_id) onTasksChanged?.();
      }}
    />
  );
}

export { QuickTimerSlot } from "./QuickTimerSlot";

export function QuickTimerPanelSlot({
  onCancel,
  onStarted,
}: {
  onCancel: () => void;
  onStarted: () => void;
}): ReactNode {
  return <QuickTimerPanel onCancel={onCancel} onStarted={onStarted} />;
}

/** The journey hub on the inbox's journeys tab (built with the journeys); opens its create dialog when `createTrigger` grows. */
export function JourneyDashboardSlot(props: {
  createTrigger: number;
  onJourneyCountChange: (count: number) => void;
}): ReactNode {
  return <JourneyDashboard createTrigger={props.createTrigger} onJourneyCountChange={props.onJourneyCountChange} />;
}
