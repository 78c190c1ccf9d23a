import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useState } from "react";
import type { AppNotification } from "@/model/types";

const api = vi.hoisted(() => ({ notificationApi: { markSingleRead: vi.fn(), markRead: vi.fn() } }));
vi.mock("@/api", () => api);

import { useMarkRead } from "@/components/notifications/useMarkRead";

const note = (id: string, is_read: boolean): AppNotification => ({
  id,
  type: "message",
  title: id,
  is_read,
  created_at: "2026-12-14T08:00:00Z",
});

function render(unread: number) {
  return renderHook(() => {
    const [list, setList] = useState([note("a", false), note("b", true)]);
    const [count, setUnread] = useState(unread);
    return { list, count, ...useMarkRead(setList, setUnread) };
  });
}
const readFlags = (list: AppNotification[]) => list.map((n) => n.is_read);

beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(console, "error").mockImplementation(() => {});
  api.notificationApi.markSingleRead.mockResolvedValue(undefined);
  api.notificationApi.markRead.mockResolvedValue(undefined);
});

describe("marking notifications read", () => {
  it("marks one unread notification, never counts below zero, and leaves read ones alone", async () => {
    const { result } = render(0);
    await act(() => result.current.markOne(result.current.list[1]));
    expect(api.notificationApi.markSingleRead).not.toHaveBeenCalled();
    await act(() => result.current.markOne(result.current.list[0]));
    expect(api.notificationApi.markSingleRead).toHaveBeenCalledWith("a");
    expect(readFlags(result.current.list)).toEqual([true, true]);
    expect(result.current.count).toBe(0);
  });

  it("a failed request changes nothing", async () => {
    api.notificationApi.markSingleRead.mockRejectedValue(new Error("offline"));
    api.notificationApi.markRead.mockRejectedValue(new Error("offline"));
    const { result } = render(1);
    await act(() => result.current.markOne(result.current.list[0]));
    await act(() => result.current.markAll());
    expect(readFlags(result.current.list)).toEqual([false, true]);
    expect(result.current.count).toBe(1);
  });
});
