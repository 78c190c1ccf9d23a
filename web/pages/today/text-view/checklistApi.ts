// Where the text view's tasks come from and where its saves go: the cloud service, unless a test
// gives another. Shared by the view and the start's replay of its draft.
import { tasksApi } from "@/api";
import type { ChecklistMutationRequest, ChecklistSnapshot } from "../checklist";

export interface ChecklistMutationReply {
  status: string;
  snapshot: ChecklistSnapshot;
  conflict?: { message?: string } | null;
  server_snapshot_at?: string;
}

export interface ChecklistApi {
  getDaySections(timeZone: string): Promise<ChecklistSnapshot>;
  batchTreeMutate(request: ChecklistMutationRequest): Promise<ChecklistMutationReply>;
}

export const defaultChecklistApi: ChecklistApi = {
  getDaySections: (timeZone) => tasksApi.getDaySections(timeZone),
  batchTreeMutate: (request) => tasksApi.batchTreeMutate(request) as Promise<ChecklistMutationReply>,
};

export function runtimeTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}
