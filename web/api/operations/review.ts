import { apiRequest, jsonBody } from "../client";
import { Query } from "../paths";

const json = (method: string, body?: unknown) => ({ method, body: body === undefined ? undefined : jsonBody(body) });
const week = (offset: number) => `?week_offset=${encodeURIComponent(String(offset))}`;

export type WeeklyReview = Record<string, unknown>;
export type JourneyWeeklyReview = Record<string, unknown>;

export const reviewApi = {
  getWeeklyReview(weekOffset = 0) {
    return apiRequest<WeeklyReview>(`/review/weekly${week(weekOffset)}`);
  },
  getJourneyWeeklyReview(weekOffset = 0) {
    return apiRequest<JourneyWeeklyReview>(`/review/journeys/weekly${week(weekOffset)}`);
  },
  async applyStrategies(strategy_ids: string[]) {
    await apiRequest("/review/strategy-suggestions/apply", json("POST", { strategy_ids }));
  },
  // Offered by the service; no page calls these.
  getFocusTrend: (weekOffset = 0) => apiRequest<unknown>(`/review/focus-trend${week(weekOffset)}`),
  getStrategySuggestions: (weekOffset = 0) => apiRequest<unknown>(`/review/strategy-suggestions${week(weekOffset)}`),
  getTraitRadar: (weekOffset = 0) => apiRequest<unknown>(`/review/trait-radar${week(weekOffset)}`),
  getStuckReasons: (weekOffset = 0) => apiRequest<unknown>(`/review/stuck-reasons${week(weekOffset)}`),
  getHighlights: (weekOffset = 0) => apiRequest<unknown>(`/review/highlights${week(weekOffset)}`),
  createStuckLog: (body: Record<string, unknown>) => apiRequest<unknown>("/review/stuck-logs", json("POST", body)),
  getAchievements: () => apiRequest<unknown>("/review/achievements"),
  createFocusSession: (body: Record<string, unknown>) =>
    apiRequest<unknown>("/review/focus-sessions", json("POST", body)),
  getFocusSessions: (opts: { limit?: number; offset?: number } = {}) =>
    apiRequest<unknown>(`/review/focus-sessions${new Query().given("limit", opts.limit).given("offset", opts.offset)}`),
};

export const energyApi = {
  getStatus(zone = "Asia/Shanghai") {
    return apiRequest<{ energy_level: "high" | "medium" | "low"; time_slot?: string; [k: string]: unknown }>(
      `/energy/status?timezone=${encodeURIComponent(zone)}`,
    );
  },
  getMode() {
    return apiRequest<{ mode: string }>("/energy/mode");
  },
  setMode(mode: string) {
    return apiRequest<{ mode: string }>("/energy/mode", json("PUT", { mode }));
  },
};

export const aiApi = {
  getStatus() {
    return apiRequest<{
      current_work?: { task_id?: string; task_title?: string; step_title?: string; [k: string]: unknown } | null;
      recent_completed_work?: unknown;
    }>("/ai/status");
  },
};
