// Places on the task, task list, inbox and focus pages that pieces built elsewhere fill. Each slot
// keeps the page's side of the contract (the data and handlers the piece receives), so the piece
// drops in without touching the page's logic:
//   AssistantModalSlot   -> the AI modal (chat, capture and timer tabs)
//   AssistantButtonSlot  -> the assistant buttons "aiFabMobile" / "aiFabDesktop"
//   QuickTimerSlot       -> the quick-timer provider and its toast around a page
//   QuickTimerPanelSlot  -> the quick-timer panel inside the focus page's overlay
//   useVoiceCapture      -> dictation into the inbox capture field
import type { ReactNode } from "react";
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

export function AssistantModalSlot(_props: AssistantModalProps): ReactNode {
  return null;
}

export function AssistantButtonSlot(_props: { id: string; onOpen: (tab: AiHelperTab) => void }): ReactNode {
  return null;
}

export function QuickTimerSlot({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export function QuickTimerPanelSlot(_props: { onCancel: () => void; onStarted: () => void }): ReactNode {
  return null;
}

export interface VoiceCapture {
  recording: boolean;
  start: () => void;
  stop: () => Promise<void> | void;
  /** The voice activity indicator shown while recording. */
  indicator?: ReactNode;
}

/**
 * Dictation for the inbox capture field; null (no microphone button) until the voice piece lands.
 * Each transcription with text goes to `onTranscript`; errors go to `onError`.
 */
export function useVoiceCapture(_handlers: { onTranscript: (text: string) => void; onError: (error: unknown) => void }): VoiceCapture | null {
  return null;
}

/** The journey hub on the inbox's journeys tab; opens its create dialog when `createTrigger` grows. */
export function JourneyDashboardSlot(_props: { createTrigger: number; onJourneyCountChange: (count: number) => void }): ReactNode {
  return null;
}
