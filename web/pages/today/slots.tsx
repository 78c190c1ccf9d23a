// Places on the Today page that pieces built later fill. Each slot keeps the page's side of the
// contract (the data and handlers the piece receives) so the piece can drop in without touching the
// page's logic:
//   TodayTopbarSlot       -> the Today top bar (greeting menu, bell, avatar, native sync bridge)
//   ScheduleArrangeSlot   -> the reschedule / optimise dialog
//   TodayAssistantSlot    -> the assistant buttons and the AI modal
//   TodayQuickTimerSlot   -> the quick-timer provider and its toast
//   useStarterVoice       -> the starter hero's dictation
import type { ReactNode } from "react";
import type { PendingAction, AiHelperTab } from "@/model/aiAssist";
import type { TimelineTaskItem } from "@/components/timeline";
import type { OverdueItem } from "./rowReuse";
import { Topbar } from "./top-bar/Topbar";
import { ScheduleArrange } from "./arrange/ScheduleArrange";

export interface TodayTopbarProps {
  greetingTitle: string;
  statusLabel: string;
  avatarUrl?: string | null;
  companionHref: string;
  onEnergyToggle: () => void;
  uiLocale?: string;
  onLocaleChange?: (locale: string) => void;
  isLocaleUpdating?: boolean;
}

/** The top bar. */
export function TodayTopbarSlot(props: TodayTopbarProps) {
  return <Topbar {...props} />;
}

export interface ScheduleArrangeRequest {
  mode: "reschedule" | "optimize";
  overdueTasks: OverdueItem[];
  todayTasks: TimelineTaskItem[];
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

/** Slot for the assistant modal. */
export function TodayAssistantSlot(_props: TodayAssistantProps): ReactNode {
  return null;
}

/** Slot for the mobile bar's centre button ("aiFabMobile") and the desktop one ("aiFabDesktop"). */
export function TodayAssistantButtonSlot(_props: { id: "aiFabMobile" | "aiFabDesktop"; onOpen: (tab: AiHelperTab) => void }): ReactNode {
  return null;
}

/** Slot for the quick timer around the whole page. */
export function TodayQuickTimerSlot({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export interface StarterVoice {
  recording: boolean;
  toggle: () => void;
  indicator?: ReactNode;
}

/** Slot for dictation into the starter hero; null (no microphone button) until it lands. */
export function useStarterVoice(_handlers: { onTranscript: (text: string) => void; onError: (error: unknown) => void }): StarterVoice | null {
  return null;
}
