import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";

const api = vi.hoisted(() => ({
  journeysApi: { get: vi.fn(), list: vi.fn(), create: vi.fn(), updateStatus: vi.fn(), createStage: vi.fn(), updateStage: vi.fn(), createStageTask: vi.fn() },
  taskApi: { listRecords: vi.fn(), createRecord: vi.fn() },
}));
vi.mock("@/api", () => api);

import { JourneyDetailView } from "@/pages/journeys/JourneyDetailView";
import { JourneyTaskRecordPanel } from "@/components/records/JourneyTaskRecordPanel";
import { JourneyDashboard } from "@/components/journeys/JourneyDashboard";

function Where() {
  const l = useLocation();
  return <span data-testid="where">{l.pathname + l.search}</span>;
}

function wrap(node: React.ReactNode) {
  return render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <MemoryRouter>
        <Routes>
          <Route path="*" element={<>{node}<Where /></>} />
        </Routes>
      </MemoryRouter>
    </IntlProvider>,
  );
}

const stage = (id: string, status: string, order_index: number) => ({ id, title: `Stage ${id}`, status, order_index, tasks: [] });

beforeEach(() => {
  vi.clearAllMocks();
});

describe("journey detail", () => {
  it("keeps the selected stage across reloads and falls back to the first active one when it is gone", async () => {
    api.journeysApi.get.mockResolvedValueOnce({ id: "j", title: "Gym", status: "active", stages: [stage("a", "active", 0), stage("b", "upcoming", 1)] });
    api.journeysApi.updateStatus.mockResolvedValue(undefined);
    wrap(<JourneyDetailView journeyId="j" />);
    await screen.findByTestId("journey-detail");
    fireEvent.click(screen.getByText("Stage b"));
    expect(screen.getByTestId("stage-panel").textContent).toContain("Stage b");
    api.journeysApi.get.mockResolvedValueOnce({ id: "j", title: "Gym", status: "paused", stages: [stage("a", "completed", 0), stage("b", "upcoming", 1), stage("c", "active", 2)] });
    fireEvent.click(screen.getByTestId("journey-toggle"));
    await waitFor(() => expect(api.journeysApi.updateStatus).toHaveBeenCalledWith("j", "paused"));
    await waitFor(() => expect(screen.getByTestId("journey-status").textContent).toBe("Paused"));
    expect(screen.getByTestId("stage-panel").textContent).toContain("Stage b");
    api.journeysApi.get.mockResolvedValueOnce({ id: "j", title: "Gym", status: "active", stages: [stage("a", "completed", 0), stage("c", "active", 2)] });
    fireEvent.click(screen.getByTestId("journey-toggle"));
    await waitFor(() => expect(api.journeysApi.updateStatus).toHaveBeenLastCalledWith("j", "active"));
    await waitFor(() => expect(screen.getByTestId("stage-panel").textContent).toContain("Stage c"));
  });

  it("a new stage sends the trimmed name and leaves out empty fields", async () => {
    api.journeysApi.get.mockResolvedValue({ id: "j", title: "Gym", status: "active", stages: [] });
    api.journeysApi.createStage.mockResolvedValue(undefined);
    wrap(<JourneyDetailView journeyId="j" />);
    await screen.findByTestId("journey-detail");
    fireEvent.click(screen.getByTestId("add-stage"));
    fireEvent.change(screen.getByTestId("stage-title"), { target: { value: "  Base  " } });
    fireEvent.click(screen.getByTestId("stage-submit"));
    await waitFor(() => expect(api.journeysApi.createStage).toHaveBeenCalledWith("j", { title: "Base" }));
  });
});

describe("record panel", () => {
  it("shows nothing for a plain task", () => {
    const { container } = wrap(<JourneyTaskRecordPanel task={{ id: "t", task_type: "action" }} />);
    expect(container.querySelector("[data-testid=record-panel]")).toBeNull();
    expect(api.taskApi.listRecords).not.toHaveBeenCalled();
  });

  it.each([
    ["", null],
    ["42", 42],
    ["2.5", 2.5],
  ])("number field %j sends %j, reloads and awaits onRecorded", async (typed, sent) => {
    api.taskApi.listRecords.mockResolvedValue([]);
    api.taskApi.createRecord.mockResolvedValue(undefined);
    const onRecorded = vi.fn();
    wrap(<JourneyTaskRecordPanel task={{ id: "t", task_type: "checkin" }} onRecorded={onRecorded} />);
    await waitFor(() => expect(api.taskApi.listRecords).toHaveBeenCalledWith("t", 8));
    fireEvent.click(screen.getByTestId("record-open"));
    if (typed) fireEvent.change(screen.getByPlaceholderText("For example: 5"), { target: { value: typed } });
    fireEvent.change(screen.getByTestId("record-note"), { target: { value: "  ok " } });
    fireEvent.click(screen.getByTestId("record-submit"));
    await waitFor(() => expect(onRecorded).toHaveBeenCalled());
    expect(api.taskApi.createRecord).toHaveBeenCalledWith("t", { result_status: "completed", numeric_value: sent, text_value: "ok" });
    expect(api.taskApi.listRecords).toHaveBeenCalledTimes(2);
  });

  it("a failed history load says so in the panel", async () => {
    api.taskApi.listRecords.mockRejectedValue(new Error("down"));
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    wrap(<JourneyTaskRecordPanel task={{ id: "t", journey_id: "j" }} />);
    expect(await screen.findByRole("alert")).toBeTruthy();
  });
});

describe("journey hub", () => {
  it("reports the count, reopens the dialog only when the trigger grows, and opens the created journey", async () => {
    api.journeysApi.list.mockResolvedValue({ journeys: [{ id: "a", title: "Gym" }], stats: { active_count: 1 } });
    api.journeysApi.create.mockResolvedValue({ id: "new" });
    const counts: number[] = [];
    const view = wrap(<JourneyDashboard createTrigger={2} onJourneyCountChange={(n) => counts.push(n)} />);
    await screen.findByTestId("journey-card");
    expect(counts).toEqual([1]);
    expect(screen.queryByTestId("journey-title")).toBeNull();
    view.rerender(
      <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
        <MemoryRouter>
          <Routes>
            <Route path="*" element={<><JourneyDashboard createTrigger={3} /><Where /></>} />
          </Routes>
        </MemoryRouter>
      </IntlProvider>,
    );
    fireEvent.change(await screen.findByTestId("journey-title"), { target: { value: " Learn Go " } });
    fireEvent.click(screen.getByTestId("journey-submit"));
    await waitFor(() => expect(api.journeysApi.create).toHaveBeenCalledWith({ title: "Learn Go", category: "fitness", generate_initial_stage: true }));
    await waitFor(() => expect(screen.getByTestId("where").textContent).toBe("/journeys/new"));
  });
});
