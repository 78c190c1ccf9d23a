import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { MemoryRouter } from "react-router";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";

const api = vi.hoisted(() => ({
  reviewApi: { getWeeklyReview: vi.fn(), getJourneyWeeklyReview: vi.fn(), applyStrategies: vi.fn() },
}));
vi.mock("@/api", () => api);
const unlocks = vi.hoisted(() => ({ enqueueAchievementUnlocks: vi.fn(), replayAchievementUnlock: vi.fn() }));
vi.mock("@/pages/review/unlocks", () => unlocks);

import { ReviewPage } from "@/pages/review/ReviewPage";

const weekly = {
  focus_trend: { daily_data: [{ date: "2026-12-14", day_of_week: "Mon", focus_minutes: 30 }], peak_day: "2026-12-14" },
  strategy_suggestions: [
    { id: "s1", title: "One", description: "d", is_applied: true },
    { id: "s2", title: "Two", description: "d", is_applied: false },
  ],
  trait_radar: { quick_start: 50, continuous_completion: 50, time_on_track: 50, thought_capture: 50, record_count: 50 },
  stuck_reasons: [],
  highlights: [],
  companion_sessions: [{ session_id: "cs1", mode: "interactive", started_at: "2026-12-14T09:00:00Z", ended_at: null }],
  achievements: [],
  total_focus_hours: 1,
  tasks_defeated: 0,
  new_achievements: [{ id: "a1" }],
};

const point = (week_start: string, done: number, total: number) => ({
  week_start,
  action_completed_count: 1,
  checkin_completed_count: done,
  checkin_total_count: total,
});
const journeyReview = {
  has_data: true,
  journeys: [
    {
      id: "j1",
      title: "Run",
      status: "active",
      risk_level: "low",
      latest_record_age_days: 1,
      checkin_completion_rate: 1,
      pending_checkin_count: 0,
      progress_percent: 10,
      current_stage_title: "Base",
      trend_points: [
        "2026-10-19",
        "2026-10-26",
        "2026-11-02",
        "2026-11-09",
        "2026-11-16",
        "2026-11-23",
        "2026-11-30",
        "2026-12-07",
      ].map((w, i) => point(w, i < 4 ? 1 : 2, i < 4 ? 2 : 2)),
    },
  ],
  stats: { active_journeys: 1, active_stages: 1, risk_journeys: 0, checkin_completion_rate: 0.5 },
};

function renderPage() {
  return render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <MemoryRouter>
        <ReviewPage />
      </MemoryRouter>
    </IntlProvider>,
  );
}

beforeEach(() => {
  vi.clearAllMocks();
  api.reviewApi.getWeeklyReview.mockResolvedValue(weekly);
  api.reviewApi.getJourneyWeeklyReview.mockResolvedValue(journeyReview);
  api.reviewApi.applyStrategies.mockResolvedValue(undefined);
});

describe("weekly review page", () => {
  it("a failed journey review keeps the overview and hides the journeys tab", async () => {
    api.reviewApi.getJourneyWeeklyReview.mockRejectedValue(new Error("down"));
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderPage();
    await screen.findByTestId("review-overview");
    expect(screen.queryByTestId("tab-journeys")).toBeNull();
    expect(log).toHaveBeenCalledWith("Failed to load journey review:", expect.any(Error));
    expect(unlocks.enqueueAchievementUnlocks).toHaveBeenCalledWith([{ id: "a1" }]);
    expect(screen.getByTestId("companion-sessions").textContent).toMatch(/ - In progress/);
    expect(screen.getByRole("link", { name: "View details" }).getAttribute("href")).toBe(
      "/review/companion/cs1?back=%2Freview",
    );
  });

  it("last week reloads offset 1; the journeys period switches windows without a request", async () => {
    renderPage();
    await screen.findByTestId("review-overview");
    fireEvent.click(screen.getByRole("radio", { name: "Last week" }));
    await waitFor(() => expect(api.reviewApi.getWeeklyReview).toHaveBeenLastCalledWith(1));
    expect(api.reviewApi.getJourneyWeeklyReview).toHaveBeenLastCalledWith(0);
    await screen.findByTestId("review-overview");
    fireEvent.click(screen.getByTestId("tab-journeys"));
    await screen.findByTestId("journey-review");
    expect(screen.getByTestId("checkin-rate").textContent).toContain("100%");
    expect(screen.getByTestId("checkin-change").textContent).toContain("+0%");
    const calls = api.reviewApi.getWeeklyReview.mock.calls.length;
    fireEvent.click(screen.getByRole("radio", { name: "Monthly" }));
    expect(screen.getByTestId("checkin-rate").textContent).toContain("100%");
    expect(screen.getByTestId("checkin-change").textContent).toContain("+50%");
    expect(api.reviewApi.getWeeklyReview.mock.calls.length).toBe(calls);
  });

  it("applying sends every selected id and reloads", async () => {
    renderPage();
    await screen.findByTestId("review-overview");
    fireEvent.click(screen.getByRole("checkbox", { name: /Two/ }));
    fireEvent.click(screen.getByRole("button", { name: "Apply selected" }));
    await waitFor(() => expect(api.reviewApi.applyStrategies).toHaveBeenCalledWith(["s1", "s2"]));
    await waitFor(() => expect(api.reviewApi.getWeeklyReview).toHaveBeenCalledTimes(2));
  });
});
