import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { MemoryRouter } from "react-router";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";

const api = vi.hoisted(() => ({
  taskApi: { list: vi.fn(), search: vi.fn(), complete: vi.fn(), snooze: vi.fn(), update: vi.fn(), delete: vi.fn() },
}));
vi.mock("@/api", () => api);
vi.mock("@/components/ai-modal/AiHelperModal", () => ({ AiHelperModal: () => null }));

import { TasksPage } from "@/pages/tasks/TasksPage";

const task = (id: string, title: string, status = "completed") => ({
  id,
  title,
  status,
  updated_at: "2026-05-01T00:00:00Z",
  steps: [{ id: id + "s", title: "s", order: 0, is_completed: true }],
});

function show() {
  return render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <MemoryRouter initialEntries={["/tasks"]}>
        <TasksPage />
      </MemoryRouter>
    </IntlProvider>,
  );
}

beforeEach(() => {
  sessionStorage.clear();
  api.taskApi.list.mockImplementation(
    async ({ status, limit, offset }: { status: string; limit: number; offset: number }) => {
      if (status !== "completed") return { tasks: [], total: 0 };
      const all = Array.from({ length: 120 }, (_, i) => task(`c${i}`, `Done ${i}`));
      return { tasks: all.slice(offset, offset + limit), total: 120 };
    },
  );
});

describe("task list page", () => {
  it("loads the completed bucket 50 at a time until all 120 are there", async () => {
    show();
    // The completed section starts collapsed.
    fireEvent.click(await screen.findByRole("button", { name: /Completed \(120\)/ }));
    const more = await screen.findByTestId("tasks-more-completed");
    expect(screen.getByText("50 of 120 loaded")).toBeTruthy();
    await act(async () => fireEvent.click(more));
    await screen.findByText("100 of 120 loaded");
    await act(async () => fireEvent.click(screen.getByTestId("tasks-more-completed")));
    await waitFor(() => expect(screen.queryByTestId("tasks-more-completed")).toBeNull());
    expect(api.taskApi.list).toHaveBeenCalledWith({ status: "completed", limit: 50, offset: 100 });
  });

  it("shows only the reply of the latest query and filter", async () => {
    const replies: Record<string, (v: unknown) => void> = {};
    api.taskApi.search.mockImplementation(
      ({ q, status }: { q: string; status: string[] }) => new Promise((r) => (replies[`${q}|${status.join(",")}`] = r)),
    );
    show();
    await screen.findByRole("button", { name: /Completed \(120\)/ });
    fireEvent.change(screen.getByTestId("tasks-search"), { target: { value: "report" } });
    await waitFor(() => expect(replies["report|"]).toBeDefined());
    fireEvent.click(screen.getByTestId("tasks-filter-active"));
    await waitFor(() => expect(replies["report|active,in_progress"]).toBeDefined());
    await act(async () =>
      replies["report|active,in_progress"]!({ results: [{ task: task("n", "New report", "active") }], total: 1 }),
    );
    await act(async () => replies["report|"]!({ results: [{ task: task("o", "Old report", "active") }], total: 1 }));
    expect(screen.queryByText("New report")).toBeTruthy();
    expect(screen.queryByText("Old report")).toBeNull();
  });
});
