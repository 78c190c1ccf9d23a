import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import type { ReactNode } from "react";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";

const api = vi.hoisted(() => ({ tasksApi: { reschedule: vi.fn(), optimize: vi.fn() } }));
vi.mock("@/api", () => api);

import { useScheduleArrange } from "@/pages/today/arrange/useScheduleArrange";
import { confirmedTasksOf, localOptimizeList, localRescheduleList } from "@/pages/today/arrange/arrangeRules";
import { afterDoubleClickInterval } from "./helpers/press";

const wrapper = ({ children }: { children: ReactNode }) => (
  <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
    {children}
  </IntlProvider>
);

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const overdue = [{ id: "o1", title: "Old", scheduled_at: "2026-01-01T08:00:00Z" }];
const today = [
  { id: "t1", title: "Today", status: "scheduled", scheduled_at: "2026-01-03T09:00:00Z" },
  { id: "o1", title: "Old", status: "overdue" },
  { id: "t2", title: "Done", status: "completed", is_completed: true },
];

describe("arrange rules", () => {
  it("builds the local lists", () => {
    expect(localRescheduleList(overdue, today, false, "Overdue").map((t) => [t.id, t.status, t.time_label])).toEqual([
      ["o1", "overdue", "Overdue"],
    ]);
    expect(localRescheduleList(overdue, today, true, "Overdue").map((t) => t.id)).toEqual(["o1", "t1", "t2"]);
    expect(localOptimizeList(today).map((t) => t.id)).toEqual(["t1", "o1"]);
  });

  it("confirms only tasks with a time", () => {
    expect(confirmedTasksOf([...today])).toEqual([{ id: "t1", scheduled_at: "2026-01-03T09:00:00Z" }]);
  });
});

describe("the arrange dialog state", () => {
  const refreshAll = vi.fn(async () => {});
  const refreshToday = vi.fn(async () => {});
  beforeEach(() => {
    api.tasksApi.reschedule.mockReset();
    api.tasksApi.optimize.mockReset();
  });

  it("drops the reply of a preview that was closed and reopened", async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    api.tasksApi.optimize.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const { result } = renderHook(() => useScheduleArrange(refreshAll, refreshToday), { wrapper });
    act(() => void result.current.previewOptimize(today));
    act(() => void result.current.close());
    act(() => void result.current.previewOptimize(today));
    await act(async () =>
      second.resolve({
        preview_tasks: [{ id: "new", title: "New", status: "scheduled", scheduled_at: "2026-01-03T10:00:00Z" }],
        message: "fresh",
      }),
    );
    await act(async () =>
      first.resolve({ preview_tasks: [{ id: "stale", title: "Stale", status: "scheduled" }], message: "stale" }),
    );
    expect(result.current.state.tasks.map((t) => t.id)).toEqual(["new"]);
    expect(result.current.state.message).toBe("fresh");
    expect(result.current.state.phase).toBe("ready");
  });

  it("lets only the second reply land when include-today is switched during the first preview", async () => {
    const first = deferred<unknown>();
    api.tasksApi.reschedule
      .mockReturnValueOnce(first.promise)
      .mockResolvedValueOnce({ preview_tasks: [], message: "" });
    const { result } = renderHook(() => useScheduleArrange(refreshAll, refreshToday), { wrapper });
    act(() => void result.current.previewReschedule(overdue, today, false));
    await act(async () => result.current.setIncludeToday(true));
    await act(async () =>
      first.resolve({ preview_tasks: [{ id: "stale", title: "S", status: "scheduled" }], message: "old" }),
    );
    expect(result.current.state.includeToday).toBe(true);
    expect(result.current.state.tasks.map((t) => t.id)).toEqual(["o1", "t1", "t2"]);
    expect(result.current.state.message).toBe("Finding new times for 3 overdue tasks, together with today's tasks.");
    expect(api.tasksApi.reschedule.mock.calls[1][0]).toEqual({
      task_ids: ["o1"],
      dry_run: true,
      include_today_tasks: true,
    });
  });

  it("does nothing on confirm without scheduled times, and ignores close while applying", async () => {
    api.tasksApi.optimize.mockResolvedValueOnce({ preview_tasks: [{ id: "x", title: "X", status: "scheduled" }] });
    const { result } = renderHook(() => useScheduleArrange(refreshAll, refreshToday), { wrapper });
    await act(async () => void (await result.current.previewOptimize(today)));
    let done: boolean | undefined;
    await act(async () => void (done = await result.current.confirm()));
    expect(done).toBe(false);
    expect(result.current.state.open).toBe(true);
    expect(api.tasksApi.optimize).toHaveBeenCalledTimes(1);

    const apply = deferred<unknown>();
    api.tasksApi.reschedule.mockResolvedValueOnce({
      preview_tasks: [{ id: "o1", title: "Old", status: "scheduled", scheduled_at: "2026-01-03T11:00:00Z" }],
    });
    api.tasksApi.reschedule.mockReturnValueOnce(apply.promise);
    await act(async () => void (await result.current.previewReschedule(overdue, today, false)));
    await afterDoubleClickInterval();
    let confirming!: Promise<boolean>;
    act(() => void (confirming = result.current.confirm()));
    expect(result.current.state.phase).toBe("applying");
    act(() => void result.current.close());
    expect(result.current.state.open).toBe(true);
    await act(async () => {
      apply.resolve({});
      await confirming;
    });
    expect(api.tasksApi.reschedule.mock.calls[1][0]).toEqual({
      task_ids: ["o1"],
      include_today_tasks: false,
      confirmed_tasks: [{ id: "o1", scheduled_at: "2026-01-03T11:00:00Z" }],
    });
    expect(refreshAll).toHaveBeenCalled();
    expect(result.current.state.open).toBe(false);
  });

  it("returns to ready when applying fails", async () => {
    api.tasksApi.optimize.mockResolvedValueOnce({
      preview_tasks: [{ id: "x", title: "X", status: "scheduled", scheduled_at: "2026-01-03T10:00:00Z" }],
    });
    api.tasksApi.optimize.mockRejectedValueOnce(new Error("down"));
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = renderHook(() => useScheduleArrange(refreshAll, refreshToday), { wrapper });
    await act(async () => void (await result.current.previewOptimize(today)));
    await act(async () => void (await result.current.confirm()));
    expect(result.current.state.phase).toBe("ready");
    expect(result.current.state.open).toBe(true);
  });
});
