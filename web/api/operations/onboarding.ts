import { apiRequest, apiUpload, jsonBody } from "../client";
import { Query, seg } from "../paths";
import type { Task } from "@/model/types";

const json = (method: string, body?: unknown) => ({ method, body: body === undefined ? undefined : jsonBody(body) });

export interface OnboardingSurvey {
  id: string;
  answers: Record<string, unknown>;
  notification_enabled?: boolean;
  completed_demo?: boolean;
}

export interface CrisisResources {
  hotlines?: unknown[];
  institutions?: unknown[];
  self_help_tips?: unknown[];
  disclaimer?: string;
  [k: string]: unknown;
}

export const onboardingApi = {
  submitSurvey(body: { answers: Record<string, unknown>; notification_enabled?: boolean; completed_demo?: boolean }) {
    return apiRequest<{ id: string }>("/onboarding/survey", json("POST", body));
  },
  getSurvey() {
    return apiRequest<OnboardingSurvey | undefined | null>("/onboarding/survey");
  },
  async complete(body: { survey_id: string } | { skipped: true }) {
    await apiRequest("/onboarding/complete", json("POST", body));
  },
  getStatus() {
    return apiRequest<{ onboarding_completed: boolean }>("/onboarding/status");
  },
  decomposeTask(body: { title: string }) {
    return apiRequest<{ task: Task }>("/onboarding/task-decompose", json("POST", body));
  },
};

export const crisisApi = {
  getResources() {
    return apiRequest<CrisisResources>("/crisis");
  },
  async logAccess(kind?: "hotline" | "institution" | "self_help") {
    const query = kind ? `?resource_clicked=${encodeURIComponent(kind)}` : "";
    await apiRequest(`/crisis/log${query}`, json("POST"));
  },
};

export const uploadsApi = {
  store(file: Blob) {
    const form = new FormData();
    form.append("file", file);
    return apiUpload<{ file_path?: string; path?: string }>("/uploads/store", form);
  },
  ingest(file: Blob, opts: { context?: string; chat_id?: string; tags?: unknown } = {}) {
    const form = new FormData();
    form.append("file", file);
    if (opts.context) form.append("context", opts.context);
    if (opts.chat_id) form.append("chat_id", opts.chat_id);
    if (opts.tags !== undefined && opts.tags !== null) form.append("tags", JSON.stringify(opts.tags));
    return apiUpload<Record<string, unknown>>("/uploads/ingest", form);
  },
  getJob(jobId: string) {
    return apiRequest<Record<string, unknown>>(`/uploads/jobs/${seg(jobId)}`);
  },
  presign(opts: { file_path: string; expires_hours?: number; filename?: string }) {
    const q = new Query()
      .always("file_path", opts.file_path)
      .given("expires_hours", opts.expires_hours)
      .given("filename", opts.filename);
    return apiRequest<{ url: string }>(`/uploads/presign${q}`);
  },
};
