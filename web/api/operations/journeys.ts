import { apiRequest, jsonBody } from "../client";
import { seg } from "../paths";
import type { Journey, Task } from "@/model/types";

const json = (method: string, body?: unknown) => ({ method, body: body === undefined ? undefined : jsonBody(body) });

export const journeysApi = {
  list() {
    return apiRequest<{ journeys: Journey[]; stats?: unknown }>("/journeys");
  },
  create(body: { title: string; target_outcome?: string | null; category?: string; generate_initial_stage?: boolean }) {
    return apiRequest<Journey>("/journeys", json("POST", body));
  },
  get(id: string) {
    return apiRequest<Journey>(`/journeys/${seg(id)}`);
  },
  async update(
    id: string,
    changes: {
      title?: string;
      description?: string | null;
      target_outcome?: string | null;
      target_end_at?: string | null;
    },
  ) {
    await apiRequest(`/journeys/${seg(id)}`, json("PATCH", changes));
  },
  async updateStatus(id: string, status: string) {
    await apiRequest(`/journeys/${seg(id)}/status`, json("POST", { status }));
  },
  async createStage(
    id: string,
    body: { title: string; description?: string | null; target_outcome?: string | null; target_end_at?: string | null },
  ) {
    await apiRequest(`/journeys/${seg(id)}/stages`, json("POST", body));
  },
  async updateStage(stageId: string, changes: Record<string, unknown>) {
    await apiRequest(`/journeys/stages/${seg(stageId)}`, json("PATCH", changes));
  },
  createStageTask(
    stageId: string,
    body: {
      title: string;
      description?: string;
      task_type?: string;
      estimated_minutes?: number;
      must_do_today?: boolean;
      scheduled_at?: string | null;
    },
  ) {
    return apiRequest<Task>(`/journeys/stages/${seg(stageId)}/tasks`, json("POST", body));
  },
};
