// Records the assistant chat keeps while it runs.
import type { ChatArtifact, ChatContext, UploadAttachment } from "@/model/types";

export type { PendingAction } from "@/model/aiAssist";

export interface PanelMessage {
  id: string;
  role: "user" | "assistant";
  content: string;
  turn_id?: string;
  delivery_status?: string;
  updated_at?: string;
  finalized_at?: string | null;
  created_at?: string;
  context?: ChatContext;
  attachments?: UploadAttachment[];
  artifacts?: ChatArtifact[];
}

export interface StepReview {
  stepId?: string;
  observedResult?: string;
  expectationStatus?: string;
  nextAction?: string;
  reason?: string;
  continuationGuidance?: string;
}

export interface StepDraft {
  stepId?: string;
  stepTitle?: string;
  attemptKind?: string;
  content: string;
  review?: StepReview;
}

export interface StreamingReply {
  content: string;
  context?: ChatContext;
  attachments: UploadAttachment[];
  artifacts: ChatArtifact[];
  turnId?: string;
  assistantMessageId?: string;
  deliveryStatus?: string;
  stepComplete?: boolean;
  /** Its stream was torn before the reply finished: no longer followed, offered for a retry. */
  interrupted?: boolean;
}

export interface ActiveTurn {
  turnId: string;
  context?: ChatContext;
  userMessage: string;
  startedAt: number;
  content: string;
  assistantMessageId?: string;
  assistantAttachments: UploadAttachment[];
  assistantArtifacts: ChatArtifact[];
  deliveryStatus?: string;
  stepComplete?: boolean;
}

export interface AIResponseMeta {
  hasTaskMutation: boolean;
  mutationTools: string[];
  assistantMessageId?: string;
  chatId?: string;
  userMessageId?: string;
}
