import { apiRequest, jsonBody } from "../client";
import { Query, seg } from "../paths";
import type { DistractionCapture, FocusSession } from "@/model/types";

const json = (method: string, body?: unknown) => ({ method, body: body === undefined ? undefined : jsonBody(body) });

export const focusApi = {
  async startSession(body: { task_id?: string | null; step_id?: string | null }) {
    await apiRequest("/focus/sessions", json("POST", body));
  },
  getActiveSession() {
    return apiRequest<FocusSession | null>("/focus/sessions/active");
  },
  async pauseSession(id: string) {
    await apiRequest(`/focus/sessions/${seg(id)}/pause`, json("POST"));
  },
  async resumeSession(id: string) {
    await apiRequest(`/focus/sessions/${seg(id)}/resume`, json("POST"));
  },
  completeStep(body: { focus_session_id: string; step_id: string }) {
    return apiRequest<{
      task_completed: boolean;
      celebration_message?: string;
      next_step_id?: string | null;
      next_step_title?: string | null;
    }>("/focus/steps/complete", json("POST", body));
  },
  async createDistraction(body: DistractionCapture) {
    await apiRequest("/focus/distractions", json("POST", body));
  },
  async handleStuck(body: {
    focus_session_id: string;
    action: string;
    task_id?: string;
    step_id?: string;
    custom_minutes?: number;
  }) {
    await apiRequest("/focus/stuck", json("POST", body));
  },
  // Offered by the service; no page calls these.
  endSession(id: string, completed = true) {
    return apiRequest(`/focus/sessions/${seg(id)}/end?completed=${completed ? "true" : "false"}`, json("POST"));
  },
  listDistractions(opts: { include_processed?: boolean; limit?: number; offset?: number } = {}) {
    const q = new Query()
      .given("include_processed", opts.include_processed ? "true" : undefined)
      .given("limit", opts.limit)
      .given("offset", opts.offset);
    return apiRequest<unknown>(`/focus/distractions${q}`);
  },
  markDistractionProcessed(id: string) {
    return apiRequest(`/focus/distractions/${seg(id)}/process`, json("POST"));
  },
  deleteDistraction(id: string) {
    return apiRequest(`/focus/distractions/${seg(id)}`, json("DELETE"));
  },
};
