// Places on the Today page that pieces built later fill. Each slot keeps the page's side of the
// contract (the data and handlers the piece receives) so the piece can drop in without touching the
// page's logic:
//   TodayTopbarSlot       -> the Today top bar (greeting menu, bell, avatar, native sync bridge)
//   ScheduleArrangeSlot   -> the reschedule / optimise dialog
//   TodayAssistantSlot    -> the AI modal (the page frame carries the assistant buttons)
import { useEffect, useState, type ReactNode } from "react";
import type { PendingAction, AiHelperTab } from "@/model/aiAssist";
import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { Topbar, type TodayTopbarProps } from "./top-bar/Topbar";
import { ScheduleArrange, type ScheduleArrangeRequest } from "./arrange/ScheduleArrange";

/** The top bar. */
export function TodayTopbarSlot(props: TodayTopbarProps) {
  return <Topbar {...props} />;
}

/** Slot for the arrange dialog. The page hands it the request it opened and the refreshes it runs after a confirmation. */
export function ScheduleArrangeSlot(props: {
  request: ScheduleArrangeRequest | null;
  onClose: () => void;
  refreshTodayAndOverdue: () => Promise<void>;
  refreshToday: () => Promise<void>;
}): ReactNode {
  return <ScheduleArrange {...props} />;
}

export interface AssistantState {
  open: boolean;
  tab: AiHelperTab;
  pendingAction: PendingAction | null;
  /** Raised each time the assistant is opened directly, so its composer clears. */
  clearComposerToken: number;
}

export interface TodayAssistantProps {
  state: AssistantState;
  /** Opens the assistant directly on a tab (from the assistant buttons). */
  onOpen: (tab: AiHelperTab) => void;
  onClose: () => void;
  onPendingActionConsumed: () => void;
  /** After a reply that changed tasks or names a task. */
  onTasksChanged: () => void;
}

/** The assistant modal; the tab follows each opening and the modal's own tab bar. */
export function TodayAssistantSlot({
  state,
  onClose,
  onPendingActionConsumed,
  onTasksChanged,
}: TodayAssistantProps): ReactNode {
  const [tab, setTab] = useState<AiHelperTab>(state.tab);
  useEffect(() => setTab(state.tab), [state.tab, state.open, state.clearComposerToken]);
  return (
    <AiHelperModal
      open={state.open}
      activeTab={tab}
      onClose={onClose}
      onTabChange={setTab}
      pendingAction={state.pendingAction}
      clearComposerContextToken={state.clearComposerToken}
      onPendingActionConsumed={onPendingActionConsumed}
      onAIResponse={(_content, context, meta) => {
        if (meta.hasTaskMutation || context?.task_id) onTasksChanged();
      }}
    />
  );
}
