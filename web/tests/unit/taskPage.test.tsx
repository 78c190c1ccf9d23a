import { ApiError } from "@/api/ApiError";
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { taskApi } from "@/api";
import english from "@/i18n/en-US.json";
import type { Task } from "@/model/types";
import { TaskDecomposeView } from "@/pages/task/TaskDecomposeView";
import { useTaskPage } from "@/pages/task/useTaskPage";
import { resetWindDownForTests, windDown } from "@/native/windDown";

const base: Task = { id: "t1", title: "Plan", status: "draft", density: 1, steps: [] } as unknown as Task;
const withSteps = (over: Partial<Task> = {}): Task =>
  ({
    ...base,
    status: "active",
    steps: [{ id: "s1", title: "One", order: 0, is_completed: false, min_density: 0 }],
    ...over,
  }) as Task;

describe("task page data", () => {
  afterEach(() => sessionStorage.clear());

  it("breaks a new task down once at depth 2, then shows and stores depth 1", async () => {
    vi.spyOn(taskApi, "get").mockResolvedValue(base);
    const decompose = vi
      .spyOn(taskApi, "decompose")
      .mockResolvedValue({ task: withSteps({ density: 2 }), ai_message: "Here you go" });
    const update = vi.spyOn(taskApi, "update").mockResolvedValue(withSteps());
    const { result, rerender } = renderHook(() => useTaskPage("t1", "today", true));
    await waitFor(() => expect(result.current.task?.steps).toHaveLength(1));
    rerender();
    await waitFor(() => expect(update).toHaveBeenCalledWith("t1", { density: 1 }));
    expect(decompose).toHaveBeenCalledTimes(1);
    expect(decompose).toHaveBeenCalledWith({ task_id: "t1", title: "Plan", density: 2 });
    expect(result.current.task?.density).toBe(1);
    expect(result.current.aiMessage).toBe("Here you go");
    expect(sessionStorage.getItem("kelvra-app-web:refresh:today")).toBe("1");
  });

  it("does not break down a task that has steps", async () => {
    vi.spyOn(taskApi, "get").mockResolvedValue(withSteps());
    const decompose = vi.spyOn(taskApi, "decompose");
    const { result } = renderHook(() => useTaskPage("t1", null, true));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(decompose).not.toHaveBeenCalled();
  });

  it("sends overlapping edits one after another and keeps the newest value", async () => {
    vi.spyOn(taskApi, "get").mockResolvedValue(withSteps());
    const replies: Array<(t: Task) => void> = [];
    const update = vi.spyOn(taskApi, "update").mockImplementation(() => new Promise<Task>((r) => replies.push(r)));
    const { result } = renderHook(() => useTaskPage("t1", null, false));
    await waitFor(() => expect(result.current.task).not.toBeNull());
    act(() => {
      void result.current.saveFields({ estimated_minutes: 1 });
      void result.current.saveFields({ estimated_minutes: 15 });
    });
    expect(result.current.task?.estimated_minutes).toBe(15);
    await waitFor(() => expect(update).toHaveBeenCalledTimes(1));
    // The older reply arrives: it must not bring back 1 while 15 is on its way.
    await act(async () => replies[0]!(withSteps({ estimated_minutes: 1 })));
    expect(result.current.task?.estimated_minutes).toBe(15);
    await waitFor(() => expect(update).toHaveBeenCalledTimes(2));
    expect(update.mock.calls[1]).toEqual(["t1", { estimated_minutes: 15 }]);
    await act(async () => replies[1]!(withSteps({ estimated_minutes: 15 })));
    expect(result.current.task?.estimated_minutes).toBe(15);
  });

  it("saves a step's title and note", async () => {
    vi.spyOn(taskApi, "get").mockResolvedValue(withSteps());
    const updateStep = vi.spyOn(taskApi, "updateStep").mockResolvedValue(undefined);
    const { result } = renderHook(() => useTaskPage("t1", null, false));
    await waitFor(() => expect(result.current.task).not.toBeNull());
    await act(async () => {
      await result.current.editStep("s1", { title: "First" });
      await result.current.editStep("s1", { description: null });
    });
    expect(updateStep.mock.calls).toEqual([
      ["t1", "s1", { title: "First" }],
      ["t1", "s1", { description: null }],
    ]);
    expect(result.current.task?.steps?.[0]?.title).toBe("First");
  });

  function View() {
    const model = useTaskPage("t1", null, false);
    if (!model.task) return null;
    return (
      <TaskDecomposeView
        model={model}
        autoFocusTitle={false}
        fromToday={false}
        tabs={null}
        history={null}
        backControl={null}
        onSchedule={() => {}}
        onStart={() => {}}
        onQuickAction={() => {}}
      />
    );
  }
  const renderView = () =>
    render(
      <IntlProvider locale="en-US" messages={english} timeZone="UTC">
        <View />
      </IntlProvider>,
    );

  it("shows the title in a box that wraps a long title, and keeps it one line when saved", async () => {
    vi.spyOn(taskApi, "get").mockResolvedValue(withSteps());
    const update = vi.spyOn(taskApi, "update").mockResolvedValue(withSteps({ title: "Plan the whole week" }));
    renderView();
    const title = (await screen.findByTestId("task-title")) as HTMLTextAreaElement;
    expect(title.tagName).toBe("TEXTAREA");
    fireEvent.change(title, { target: { value: "Plan the\nwhole week" } });
    expect(title.value).toBe("Plan the whole week");
    const enter = fireEvent.keyDown(title, { key: "Enter" });
    expect(enter).toBe(false);
    fireEvent.blur(title);
    await waitFor(() => expect(update).toHaveBeenCalledWith("t1", { title: "Plan the whole week" }));
  });

  it("a title the service refuses as too long says its limit, offers no retry, and the field keeps the limit", async () => {
    vi.spyOn(taskApi, "get").mockResolvedValue(withSteps());
    vi.spyOn(taskApi, "update").mockRejectedValue(
      new ApiError("title: At most 500 characters", 422, {
        detail: [{ loc: ["body", "title"], msg: "At most 500 characters", type: "string_too_long" }],
      }),
    );
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderView();
    const title = (await screen.findByTestId("task-title")) as HTMLTextAreaElement;
    expect(title.maxLength).toBe(500);
    fireEvent.change(title, { target: { value: "A long title" } });
    fireEvent.blur(title);
    const alert = await screen.findByTestId("task-save-error");
    expect(alert.textContent).toBe("Too long to save: at most 500 characters.");
    expect(screen.queryByTestId("task-save-retry")).toBeNull();
    expect(title.value).toBe("A long title");
  });

  it.each([
    [
      "the title",
      (el: HTMLElement) => {
        fireEvent.change(el, { target: { value: "Plan offline" } });
        fireEvent.blur(el);
      },
      { title: "Plan offline" },
    ],
    [
      "the must-do flag",
      () => fireEvent.click(screen.getByText(english.TaskDecompose.mustDoToday)),
      { must_do_today: true },
    ],
  ] as const)(
    "an edit of %s the service did not take is kept, said, and saved by the retry",
    async (_n, edit, changes) => {
      const get = vi
        .spyOn(taskApi, "get")
        .mockResolvedValueOnce(withSteps())
        .mockRejectedValue(new TypeError("Failed to fetch"));
      const update = vi.spyOn(taskApi, "update").mockRejectedValueOnce(new TypeError("Failed to fetch"));
      vi.spyOn(console, "error").mockImplementation(() => {});
      renderView();
      const title = (await screen.findByTestId("task-title")) as HTMLTextAreaElement;
      edit(title);
      const alert = await screen.findByTestId("task-save-error");
      expect(alert.textContent).toContain(english.TaskDecompose.saveFailed.message);
      if ("title" in changes) expect(title.value).toBe("Plan offline");
      expect(get).toHaveBeenCalledTimes(1);

      update.mockResolvedValue(withSteps(changes));
      fireEvent.click(screen.getByTestId("task-save-retry"));
      await waitFor(() => expect(screen.queryByTestId("task-save-error")).toBeNull());
      expect(update.mock.calls).toEqual([
        ["t1", changes],
        ["t1", changes],
      ]);
      if ("title" in changes) expect(title.value).toBe("Plan offline");
    },
  );

  it("when the program quits, a title and a step's note still in their fields are saved and waited for", async () => {
    resetWindDownForTests();
    vi.spyOn(taskApi, "get").mockResolvedValue(withSteps());
    const replies: Array<() => void> = [];
    const update = vi
      .spyOn(taskApi, "update")
      .mockImplementation(() => new Promise<Task>((r) => replies.push(() => r(withSteps({ title: "Plan well" })))));
    const updateStep = vi
      .spyOn(taskApi, "updateStep")
      .mockImplementation(() => new Promise((r) => replies.push(() => r(undefined))));
    renderView();
    fireEvent.change(await screen.findByTestId("task-title"), { target: { value: "Plan well" } });
    fireEvent.change(screen.getByTestId("task-step-note"), { target: { value: "Bring the list" } });
    let ended = true;
    await act(async () => void (ended = windDown().ended));
    expect(ended).toBe(false);
    // Saves go out one after another; the wind-down ends with the last reply.
    await act(async () => replies.shift()!());
    expect(windDown().ended).toBe(false);
    await act(async () => replies.shift()!());
    expect(update).toHaveBeenCalledWith("t1", { title: "Plan well" });
    expect(updateStep).toHaveBeenCalledWith("t1", "s1", { description: "Bring the list" });
    await waitFor(() => expect(windDown().ended).toBe(true));
  });

  it.each([
    ["takes it", true],
    ["fails again", false],
  ])(
    "when the program quits, a title whose save failed is sent once more, and named while the service %s",
    async (_, recovers) => {
      resetWindDownForTests();
      vi.spyOn(taskApi, "get").mockResolvedValue(withSteps());
      vi.spyOn(console, "error").mockImplementation(() => {});
      const update = vi.spyOn(taskApi, "update").mockRejectedValueOnce(new Error("500"));
      if (recovers) update.mockResolvedValue(withSteps({ title: "Plan offline" }));
      else update.mockRejectedValue(new Error("500"));
      renderView();
      const title = await screen.findByTestId("task-title");
      fireEvent.change(title, { target: { value: "Plan offline" } });
      fireEvent.blur(title);
      await screen.findByTestId("task-save-error");
      await act(async () => void windDown());
      await waitFor(() => expect(windDown().ended).toBe(true));
      expect(update.mock.calls).toEqual([
        ["t1", { title: "Plan offline" }],
        ["t1", { title: "Plan offline" }],
      ]);
      expect(windDown().unsaved).toEqual(recovers ? [] : ["task t1"]);
    },
  );

  it.each([
    ["title", "retry", "task-step-title", { title: "Buy seeds today" }],
    ["title", "quit", "task-step-title", { title: "Buy seeds today" }],
    ["note", "retry", "task-step-note", { description: "At the market" }],
    ["note", "quit", "task-step-note", { description: "At the market" }],
  ] as const)(
    "a step's %s the service did not take stays in its field, is said, and is sent once more by the %s",
    async (_n, route, testId, edit) => {
      resetWindDownForTests();
      vi.spyOn(taskApi, "get").mockResolvedValue(withSteps());
      vi.spyOn(console, "error").mockImplementation(() => {});
      const updateStep = vi
        .spyOn(taskApi, "updateStep")
        .mockRejectedValueOnce(new Error("500"))
        .mockResolvedValue(undefined);
      renderView();
      const typed = Object.values(edit)[0];
      const field = (await screen.findByTestId(testId)) as HTMLInputElement;
      fireEvent.change(field, { target: { value: typed } });
      fireEvent.blur(field);
      const alert = await screen.findByTestId("task-save-error");
      expect(alert.textContent).toContain(english.TaskDecompose.saveFailed.message);
      expect(field.value).toBe(typed);
      // A reload meanwhile (ticking the step off reloads the task) brings the old text from the
      // service: what was typed stays over it.
      fireEvent.click(screen.getByTestId("task-step-box"));
      await waitFor(() => expect(taskApi.get).toHaveBeenCalledTimes(2));
      expect(field.value).toBe(typed);

      if (route === "retry") fireEvent.click(screen.getByTestId("task-save-retry"));
      else await act(async () => void windDown());
      await waitFor(() => expect(screen.queryByTestId("task-save-error")).toBeNull());
      const edits = updateStep.mock.calls.filter(([, , body]) => !("is_completed" in body));
      expect(edits).toEqual([
        ["t1", "s1", edit],
        ["t1", "s1", edit],
      ]);
      expect(field.value).toBe(typed);
      if (route === "quit") {
        await waitFor(() => expect(windDown().ended).toBe(true));
        expect(windDown().unsaved).toEqual([]);
      }
    },
  );

  it("another field saved meanwhile keeps the unsaved edit on screen", async () => {
    vi.spyOn(taskApi, "get").mockResolvedValue(withSteps());
    const update = vi.spyOn(taskApi, "update").mockRejectedValueOnce(new TypeError("Failed to fetch"));
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = renderHook(() => useTaskPage("t1", null, false));
    await waitFor(() => expect(result.current.task).not.toBeNull());
    await act(async () => result.current.saveFields({ title: "Kept" }));
    expect(result.current.unsaved).toEqual({ title: "Kept" });
    update.mockResolvedValue(withSteps({ estimated_minutes: 5 }));
    await act(async () => result.current.saveFields({ estimated_minutes: 5 }));
    expect(result.current.task?.title).toBe("Kept");
    expect(result.current.task?.estimated_minutes).toBe(5);
    expect(result.current.unsaved).toEqual({ title: "Kept" });
  });
});
