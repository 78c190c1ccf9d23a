import { beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";

const api = vi.hoisted(() => ({
  journeysApi: {
    get: vi.fn(),
    list: vi.fn(),
    create: vi.fn(),
    updateStatus: vi.fn(),
    createStage: vi.fn(),
    updateStage: vi.fn(),
    createStageTask: vi.fn(),
  },
}));
vi.mock("@/api", () => api);

import { JourneyDetailView } from "@/pages/journeys/JourneyDetailView";
import { JourneyDashboard } from "@/components/journeys/JourneyDashboard";
import { afterDoubleClickInterval } from "./helpers/press";

function Where() {
  const l = useLocation();
  return <span data-testid="where">{l.pathname + l.search}</span>;
}

function wrap(node: React.ReactNode) {
  return render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <MemoryRouter>
        <Routes>
          <Route
            path="*"
            element={
              <>
                {node}
                <Where />
              </>
            }
          />
        </Routes>
      </MemoryRouter>
    </IntlProvider>,
  );
}

const stage = (id: string, status: string, order_index: number) => ({
  id,
  title: `Stage ${id}`,
  status,
  order_index,
  tasks: [],
});

beforeEach(() => {
  vi.clearAllMocks();
});

describe("journey detail", () => {
  it("keeps the selected stage across reloads and falls back to the first active one when it is gone", async () => {
    api.journeysApi.get.mockResolvedValueOnce({
      id: "j",
      title: "Gym",
      status: "active",
      stages: [stage("a", "active", 0), stage("b", "upcoming", 1)],
    });
    api.journeysApi.updateStatus.mockResolvedValue(undefined);
    wrap(<JourneyDetailView journeyId="j" />);
    await screen.findByTestId("journey-detail");
    fireEvent.click(screen.getByText("Stage b"));
    expect(screen.getByTestId("stage-panel").textContent).toContain("Stage b");
    api.journeysApi.get.mockResolvedValueOnce({
      id: "j",
      title: "Gym",
      status: "paused",
      stages: [stage("a", "completed", 0), stage("b", "upcoming", 1), stage("c", "active", 2)],
    });
    fireEvent.click(screen.getByTestId("journey-toggle"));
    await waitFor(() => expect(api.journeysApi.updateStatus).toHaveBeenCalledWith("j", "paused"));
    await waitFor(() => expect(screen.getByTestId("journey-status").textContent).toBe("Paused"));
    expect(screen.getByTestId("stage-panel").textContent).toContain("Stage b");
    api.journeysApi.get.mockResolvedValueOnce({
      id: "j",
      title: "Gym",
      status: "active",
      stages: [stage("a", "completed", 0), stage("c", "active", 2)],
    });
    await afterDoubleClickInterval();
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
            <Route
              path="*"
              element={
                <>
                  <JourneyDashboard createTrigger={3} />
                  <Where />
                </>
              }
            />
          </Routes>
        </MemoryRouter>
      </IntlProvider>,
    );
    fireEvent.change(await screen.findByTestId("journey-title"), { target: { value: " Learn Go " } });
    fireEvent.click(screen.getByTestId("journey-submit"));
    await waitFor(() =>
      expect(api.journeysApi.create).toHaveBeenCalledWith({
        title: "Learn Go",
        category: "fitness",
        generate_initial_stage: true,
      }),
    );
    await waitFor(() => expect(screen.getByTestId("where").textContent).toBe("/journeys/new"));
  });
});
