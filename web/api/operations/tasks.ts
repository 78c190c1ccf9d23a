import { apiRequest, jsonBody } from "../client";
import { Query, seg } from "../paths";
import { afterTaskWrite } from "../reminderSync";
import { DEFAULT_APP_TIME_ZONE } from "@/locale/locales";
import type { DaySections, Task, TaskStep, TreeMutationRequest } from "@/model/types";

const json = (method: string, body?: unknown) => ({ method, body: body === undefined ? undefined : jsonBody(body) });
const tz = (zone: string) => `?timezone=${encodeURIComponent(zone)}`;

export interface TaskRecord {
  id: string;
  result_status?: string;
  numeric_value?: number | null;
  text_value?: string | null;
  created_at?: string;
  [extra: string]: unknown;
}

export const taskApi = {
  async create(fields: Record<string, unknown>): Promise<Task> {
    return afterTaskWrite(await apiRequest<Task>("/tasks", json("POST", fields)));
  },
  async decompose(body: {
    task_id?: string;
    title?: string;
    context?: string;
    density?: number;
    inbox_item_id?: string;
  }) {
    return afterTaskWrite(
      await apiRequest<{ task: Task; ai_message?: string }>("/tasks/decompose", json("POST", body)),
    );
  },
  list(opts: { status?: string; limit?: number; offset?: number } = {}) {
    const q = new Query().given("status", opts.status).given("limit", opts.limit).given("offset", opts.offset);
    return apiRequest<{ tasks: Task[]; total: number }>(`/tasks${q}`);
  },
  search(opts: { q: string; mode?: string; status?: string[]; limit?: number; offset?: number }) {
    const q = new Query().always("q", opts.q).given("mode", opts.mode);
    for (const s of opts.status ?? []) q.always("status", s);
    q.given("limit", opts.limit).given("offset", opts.offset);
    return apiRequest<{ results: Array<{ task: Task }>; total: number }>(`/tasks/search${q}`);
  },
  get(id: string) {
    return apiRequest<Task>(`/tasks/${seg(id)}`);
  },
  async update(id: string, changes: Partial<Task>): Promise<Task> {
    return afterTaskWrite(await apiRequest<Task>(`/tasks/${seg(id)}`, json("PATCH", changes)));
  },
  async delete(id: string): Promise<void> {
    await afterTaskWrite(await apiRequest<void>(`/tasks/${seg(id)}`, json("DELETE")));
  },
  addStep(id: string, body: { title: string; min_density?: number }) {
    return apiRequest<TaskStep>(`/tasks/${seg(id)}/steps`, json("POST", body));
  },
  async updateStep(
    id: string,
    stepId: string,
    changes: { is_completed?: boolean; order?: number; title?: string; description?: string | null },
  ): Promise<void> {
    await apiRequest(`/tasks/${seg(id)}/steps/${seg(stepId)}`, json("PATCH", changes));
  },
  async deleteStep(id: string, stepId: string): Promise<void> {
    await apiRequest(`/tasks/${seg(id)}/steps/${seg(stepId)}`, json("DELETE"));
  },
  async complete(id: string): Promise<void> {
    await afterTaskWrite(await apiRequest(`/tasks/${seg(id)}/complete`, json("POST")));
  },
  async snooze(id: string, body?: { snooze_minutes?: number }): Promise<void> {
    await afterTaskWrite(await apiRequest(`/tasks/${seg(id)}/snooze`, json("POST", body ?? {})));
  },
  listRecords(id: string, limit = 20) {
    return apiRequest<TaskRecord[]>(`/tasks/${seg(id)}/records${new Query().present("limit", limit)}`);
  },
  async createRecord(
    id: string,
    body: { result_status?: string; numeric_value?: number | null; text_value?: string | null },
  ) {
    await afterTaskWrite(await apiRequest(`/tasks/${seg(id)}/records`, json("POST", body)));
  },
  // Offered by the service; no page calls it.
  toggleStep(id: string, stepId: string) {
    return apiRequest(`/tasks/${seg(id)}/steps/${seg(stepId)}/toggle`, json("POST"));
  },
};

export const tasksApi = {
  getTodayTasks(zone = DEFAULT_APP_TIME_ZONE) {
    return apiRequest<{ tasks: Task[]; total: number; date: string; current_mva?: unknown }>(`/tasks/today${tz(zone)}`);
  },
  getTomorrowTasks(zone = DEFAULT_APP_TIME_ZONE) {
    return apiRequest<{ tasks: Task[]; total: number; date: string }>(`/tasks/tomorrow${tz(zone)}`);
  },
  getDaySections(zone = DEFAULT_APP_TIME_ZONE) {
    return apiRequest<DaySections>(`/tasks/day-sections${tz(zone)}`);
  },
  batchTreeMutate(request: TreeMutationRequest) {
    return apiRequest<{ status: string; snapshot: DaySections; conflict?: unknown; server_snapshot_at?: string }>(
      "/tasks/batch-tree-mutate",
      json("POST", request),
    );
  },
  getOverdueTasks() {
    return apiRequest<{ tasks: Task[] }>("/tasks/overdue");
  },
  reschedule(body: Record<string, unknown> = {}, zone = DEFAULT_APP_TIME_ZONE) {
    return apiRequest<{ preview_tasks?: Task[]; message?: string }>(`/tasks/reschedule${tz(zone)}`, json("POST", body));
  },
  optimize(body: Record<string, unknown> = {}, zone = DEFAULT_APP_TIME_ZONE) {
    return apiRequest<{ preview_tasks?: Task[]; message?: string; suggestions?: unknown }>(
      `/tasks/optimize${tz(zone)}`,
      json("POST", body),
    );
  },
};
