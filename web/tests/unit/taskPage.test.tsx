import { afterEach, describe, expect, it, vi } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { taskApi } from "@/api";
import type { Task } from "@/model/types";
import { useTaskPage } from "@/pages/task/useTaskPage";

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
});
