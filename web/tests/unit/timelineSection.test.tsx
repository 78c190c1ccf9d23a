import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { MemoryRouter } from "react-router";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import { TimelineSection, type TimelineSectionProps, type TimelineTaskItem } from "@/components/timeline";
import { afterDoubleClickInterval } from "./helpers/press";

const task = (over: Partial<TimelineTaskItem> = {}): TimelineTaskItem => ({
  id: "t1",
  title: "Write",
  status: "scheduled",
  time_label: "09:00",
  ...over,
});

function show(props: Partial<TimelineSectionProps>) {
  return render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <MemoryRouter>
        <TimelineSection sections={[]} {...props} />
      </MemoryRouter>
    </IntlProvider>,
  );
}

const section = (tasks: TimelineTaskItem[], over = {}) => ({
  title: "Today",
  date: "2026-05-10",
  tasks,
  task_count: tasks.length,
  is_collapsed: false,
  ...over,
});

describe("timeline list", () => {
  it("shows the page's empty texts, else its own", () => {
    show({ emptyTitle: "Nothing", emptyDescription: "Add one" });
    expect(screen.getByText("Nothing")).toBeTruthy();
    expect(screen.getByText("Add one")).toBeTruthy();
    show({});
    expect(screen.getByText("No tasks yet")).toBeTruthy();
  });

  it("a collapsed section shows its count and opens on click", () => {
    show({
      sections: [
        section([]),
        section([task({ title: "Pack" })], { title: "Tomorrow", date: "d2", task_count: 3, is_collapsed: true }),
      ],
    });
    const toggle = screen.getByRole("button", { name: "Tomorrow (3)" });
    expect(screen.queryByText("Pack")).toBeNull();
    fireEvent.click(toggle);
    expect(screen.getByText("Pack")).toBeTruthy();
  });

  it("only the first section gets the list-mode, add and optimise buttons", () => {
    show({
      sections: [section([]), section([], { date: "d2", title: "Later" })],
      onOpenTextMode: vi.fn(),
      onAddTask: vi.fn(),
      onOptimize: vi.fn(),
    });
    expect(screen.getAllByText("Text view")).toHaveLength(1);
    expect(screen.getAllByText("Add task")).toHaveLength(1);
    expect(screen.getAllByText("Arrange my day")).toHaveLength(1);
  });

  it("without the optimise button there is no add button", () => {
    show({ sections: [section([])], showOptimizeButton: false, onAddTask: vi.fn(), onOpenTextMode: vi.fn() });
    expect(screen.queryByText("Add task")).toBeNull();
    expect(screen.getByText("Text view")).toBeTruthy();
  });

  it("falls back to reschedule on an overdue row and to AI assist on a normal one", () => {
    const onTaskAiAssist = vi.fn();
    const overdue = task({ id: "o", status: "overdue", title: "Late" });
    const normal = task({ id: "n", title: "Now" });
    show({ sections: [section([overdue, normal])], onTaskAiAssist });
    fireEvent.click(screen.getByText("Reschedule"));
    expect(onTaskAiAssist).toHaveBeenLastCalledWith(overdue, { label: "Reschedule", action: "reschedule", params: {} });
    fireEvent.click(screen.getByText("Ask AI"));
    expect(onTaskAiAssist).toHaveBeenLastCalledWith(normal);
  });

  it("a chip click does not open the task", () => {
    const onTaskClick = vi.fn();
    const onTaskAiAssist = vi.fn();
    show({ sections: [section([task({ is_draft: true })])], onTaskClick, onTaskAiAssist });
    fireEvent.click(screen.getByText("Break it down"));
    expect(onTaskAiAssist).toHaveBeenCalledOnce();
    expect(onTaskClick).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("Write"));
    expect(onTaskClick).toHaveBeenCalledOnce();
  });

  it("a check-in has no complete item; in progress is offered only when not already", () => {
    show({
      sections: [section([task({ task_type: "checkin", status: "in_progress" })])],
      onComplete: vi.fn(),
      onMarkInProgress: vi.fn(),
      onEdit: vi.fn(),
    });
    fireEvent.click(screen.getByTitle("More actions"));
    const menu = screen.getByRole("menu");
    expect(within(menu).queryByText("Complete")).toBeNull();
    expect(within(menu).queryByText("Mark as in progress")).toBeNull();
    expect(within(menu).getByText("Edit task")).toBeTruthy();
  });

  it("two quick snoozes on one row send one request, and the row can act again after it settles", async () => {
    let settle!: () => void;
    const onSnooze = vi.fn(() => new Promise<void>((r) => (settle = r)));
    show({ sections: [section([task()])], onSnooze });
    fireEvent.click(screen.getByTitle("More actions"));
    const item = screen.getByText("30 minutes");
    fireEvent.click(item);
    fireEvent.click(item);
    expect(onSnooze).toHaveBeenCalledTimes(1);
    expect(onSnooze).toHaveBeenCalledWith("t1", 30);
    await act(async () => settle());
    await afterDoubleClickInterval();
    fireEvent.click(screen.getByText("1 hour"));
    expect(onSnooze).toHaveBeenLastCalledWith("t1", 60);
  });

  it("delete asks first, and a failed handler only ends the pending state", async () => {
    const onDelete = vi.fn().mockRejectedValueOnce(new Error("offline")).mockResolvedValue(undefined);
    show({ sections: [section([task()])], onDelete, onToggleMustDoToday: vi.fn() });
    fireEvent.click(screen.getByTitle("More actions"));
    fireEvent.click(screen.getByText("Delete task"));
    expect(onDelete).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("Keep it"));
    fireEvent.click(screen.getByText("Delete task"));
    await act(async () => fireEvent.click(screen.getByText("Delete")));
    expect(onDelete).toHaveBeenCalledWith("t1");
    // The failure closed the menu without a message; the row works again.
    expect((screen.getByTitle("More actions") as HTMLButtonElement).disabled).toBe(false);
  });

  it("must-do sends the opposite of the current value", async () => {
    const onToggleMustDoToday = vi.fn().mockResolvedValue(undefined);
    show({ sections: [section([task({ must_do_today: true })])], onToggleMustDoToday });
    expect(screen.getByText("Must-do today")).toBeTruthy();
    fireEvent.click(screen.getByTitle("More actions"));
    await act(async () => fireEvent.click(screen.getByText("Remove must-do today")));
    expect(onToggleMustDoToday).toHaveBeenCalledWith("t1", false);
  });

  it("completed rows show no menu or chips; AI rows show their label and progress", () => {
    show({
      sections: [
        section([
          task({ id: "c", title: "Done", status: "completed", is_draft: true }),
          task({ id: "a", title: "Busy", ai_running: true, ai_status_label: "AI is working", progress_percentage: 40 }),
        ]),
      ],
      onComplete: vi.fn(),
      onTaskAiAssist: vi.fn(),
    });
    const rows = screen.getAllByTestId("timeline-row");
    expect(rows[0].getAttribute("data-kind")).toBe("completed");
    expect(within(rows[0]).queryByTitle("More actions")).toBeNull();
    expect(within(rows[0]).queryByText("Break it down")).toBeNull();
    expect(within(rows[1]).getByText("AI is working")).toBeTruthy();
    expect(within(rows[1]).getByText("40%")).toBeTruthy();
  });
});
