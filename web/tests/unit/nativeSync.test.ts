import { afterEach, describe, expect, it, vi } from "vitest";
import { build_calendar_mirror_event, buildSnapshot, durationMinutes } from "@/components/native-sync/calendarEvent";
import { syncCalendarMirror } from "@/components/native-sync/syncJobs";
import { taskApi } from "@/api";
import type { Task } from "@/model/types";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";

const task = (over: Partial<Task> & { id: string }): Task =>
  ({
    title: "Write",
    status: "active",
    scheduled_at: "2026-05-01T09:00:00+02:00",
    updated_at: "2026-04-30T10:00:00Z",
    ...over,
  }) as Task;

describe("calendar event of a task", () => {
  it.each([
    [undefined, 30],
    [null, 30],
    [0, 30],
    [-5, 30],
    [0.4, 30],
    [Number.NaN, 30],
    [Number.POSITIVE_INFINITY, 30],
    ["45", 30],
    [44.6, 45],
    [44.4, 44],
    [90, 90],
  ])("estimated %s -> %i minutes", (estimated, minutes) => {
    expect(durationMinutes(estimated)).toBe(minutes);
    const e = build_calendar_mirror_event(task({ id: "t", estimated_minutes: estimated as number }))!;
    expect(Date.parse(e.endAt) - Date.parse(e.startAt)).toBe(minutes * 60000);
  });

  it("writes times in UTC with milliseconds and links the task", () => {
    expect(build_calendar_mirror_event(task({ id: "t1", estimated_minutes: 44.6 }))).toEqual({
      id: "task:t1",
      taskId: "t1",
      title: "Write",
      notes: "Mirrored from Norvanta.\nTask ID: t1\nStatus: active\nEstimated duration: 45 minutes",
      startAt: "2026-05-01T07:00:00.000Z",
      endAt: "2026-05-01T07:45:00.000Z",
      deepLink: "norvanta://task/t1",
      updatedAt: "2026-04-30T10:00:00Z",
    });
  });

  it("writes eight note lines with a journey, a stage and a description", () => {
    const e = build_calendar_mirror_event(
      task({
        id: "t2",
        status: "in_progress",
        title: "   ",
        journey_title: "Run a 10k",
        stage_title: "Base",
        description: "  Slow miles  \n",
      }),
    )!;
    expect(e.title).toBe("Untitled task");
    expect(e.notes.split("\n")).toEqual([
      "Mirrored from Norvanta.",
      "Task ID: t2",
      "Status: in_progress",
      "Estimated duration: 30 minutes",
      "Journey: Run a 10k",
      "Stage: Base",
      "",
      "Slow miles",
    ]);
  });

  it.each([
    ["completed", "2026-05-01T09:00:00Z"],
    ["draft", "2026-05-01T09:00:00Z"],
    ["deferred", "2026-05-01T09:00:00Z"],
    ["active", null],
    ["active", "tomorrow morning"],
  ])("status %s at %s is not mirrored", (status, scheduled_at) => {
    expect(build_calendar_mirror_event(task({ id: "x", status, scheduled_at }))).toBeNull();
  });

  it("merges both status lists by id and sorts by start, equal starts in order", () => {
    const events = buildSnapshot([
      [
        task({ id: "b", scheduled_at: "2026-05-01T10:00:00Z" }),
        task({ id: "a", scheduled_at: "2026-05-01T08:00:00Z" }),
        task({ id: "c", scheduled_at: "2026-05-01T10:00:00Z" }),
      ],
      [
        task({ id: "a", status: "in_progress", scheduled_at: "2026-05-01T08:00:00Z" }),
        task({ id: "d", status: "completed" }),
      ],
    ]);
    expect(events.map((e) => e.taskId)).toEqual(["a", "b", "c"]);
    expect(events[0].notes).toContain("Status: in_progress");
  });
});

describe("the calendar job", () => {
  afterEach(() => removeNativeRuntime());

  function setup(tasks: Task[], status: string, requested = "granted") {
    vi.spyOn(taskApi, "list").mockImplementation(async (opts) => ({
      tasks: tasks.filter((t) => t.status === opts?.status),
      total: tasks.filter((t) => t.status === opts?.status).length,
    }));
    return installNativeRuntime({
      platform: "linux",
      invoke: async (cmd) => {
        if (cmd === "plugin:calendar-mirror|get_permission_status") return { status };
        if (cmd === "plugin:calendar-mirror|request_permission") return { status: requested };
        return {
          calendarId: "",
          calendarTitle: "Norvanta Tasks",
          createdCount: 0,
          updatedCount: 0,
          removedCount: 0,
          mirroredCount: 0,
        };
      },
    }).invoke;
  }

  it("asks nobody and sends nothing while nothing is scheduled and access was never given", async () => {
    const invoke = setup([], "default");
    await syncCalendarMirror();
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(["plugin:calendar-mirror|get_permission_status"]);
  });

  it("sends an empty snapshot when access is granted, so the calendar empties", async () => {
    const invoke = setup([], "granted");
    await syncCalendarMirror();
    expect(invoke).toHaveBeenLastCalledWith("plugin:calendar-mirror|sync_snapshot", { payload: { events: [] } });
  });

  it("asks for access once there is something to mirror and sends only after a grant", async () => {
    const invoke = setup([task({ id: "t" })], "default", "denied");
    await syncCalendarMirror();
    const calls = invoke.mock.calls.map((c) => c[0]);
    expect(calls).toContain("plugin:calendar-mirror|request_permission");
    expect(calls).not.toContain("plugin:calendar-mirror|sync_snapshot");
  });

  it("does nothing in a plain browser", async () => {
    const list = vi.spyOn(taskApi, "list");
    await syncCalendarMirror();
    expect(list).not.toHaveBeenCalled();
  });

  it("reads every page of a status", async () => {
    const many = Array.from({ length: 230 }, (_, i) =>
      task({ id: `t${i}`, scheduled_at: new Date(Date.UTC(2026, 4, 1, 0, i)).toISOString() }),
    );
    const list = vi.spyOn(taskApi, "list").mockImplementation(async (opts) => {
      const pool = many.filter((t) => t.status === opts?.status);
      const offset = opts?.offset ?? 0;
      return { tasks: pool.slice(offset, offset + (opts?.limit ?? 100)), total: pool.length };
    });
    const { invoke } = installNativeRuntime({
      platform: "linux",
      invoke: async (cmd) => (cmd.endsWith("get_permission_status") ? { status: "granted" } : null),
    });
    await syncCalendarMirror();
    expect(list.mock.calls.filter((c) => c[0]?.status === "active").map((c) => c[0]?.offset)).toEqual([
      undefined,
      100,
      200,
    ]);
    const sent = invoke.mock.calls.find((c) => c[0] === "plugin:calendar-mirror|sync_snapshot")?.[1] as {
      payload: { events: unknown[] };
    };
    expect(sent.payload.events).toHaveLength(230);
  });
});
