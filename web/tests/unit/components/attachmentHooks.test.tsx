import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { useState } from "react";
import type { UploadAttachment } from "@/model/types";

const api = vi.hoisted(() => ({
  getJob: vi.fn(),
  presign: vi.fn(),
}));
vi.mock("@/api", async (original) => {
  const real = await original<typeof import("@/api")>();
  return { ...real, uploadsApi: { ...real.uploadsApi, getJob: api.getJob, presign: api.presign } };
});

import {
  JOB_POLL_INTERVAL_MS,
  JOB_POLL_LIMIT,
  useIngestJobPolling,
} from "@/components/attachments/useIngestJobPolling";
import { useResolvedProtectedMediaUrl } from "@/components/attachments/useResolvedProtectedMediaUrl";

function polling(initial: UploadAttachment[]) {
  const renders = { count: 0 };
  const hook = renderHook(() => {
    const [list, setList] = useState(initial);
    renders.count++;
    useIngestJobPolling(list, setList);
    return list;
  });
  return { hook, renders };
}

const flush = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });

describe("ingest job polling", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    api.getJob.mockReset();
  });
  afterEach(() => vi.useRealTimers());

  it("polls at once and every 2.5 s until the job is indexed", async () => {
    api.getJob.mockResolvedValue({ status: "processing" });
    const { hook } = polling([{ filename: "a.pdf", job_id: " j1 ", status: "queued" }]);
    await flush();
    expect(api.getJob).toHaveBeenCalledWith("j1");
    expect(hook.result.current[0].status).toBe("processing");
    await act(() => vi.advanceTimersByTimeAsync(JOB_POLL_INTERVAL_MS));
    expect(api.getJob).toHaveBeenCalledTimes(3);
    api.getJob.mockResolvedValue({ status: "indexed", material_ref: { id: "m" } });
    await act(() => vi.advanceTimersByTimeAsync(JOB_POLL_INTERVAL_MS));
    expect(hook.result.current[0]).toMatchObject({ status: "indexed", material_ref: { id: "m" } });
    const calls = api.getJob.mock.calls.length;
    await act(() => vi.advanceTimersByTimeAsync(JOB_POLL_INTERVAL_MS * 4));
    expect(api.getJob.mock.calls.length).toBe(calls);
  });

  it("a repeated result leaves the list untouched and failures are ignored", async () => {
    api.getJob
      .mockResolvedValueOnce({ status: "processing" })
      .mockRejectedValueOnce(new Error("down"))
      .mockResolvedValue({ status: "processing" });
    const { hook, renders } = polling([{ filename: "a", job_id: "j", status: "processing" }]);
    const first = hook.result.current;
    await flush();
    await act(() => vi.advanceTimersByTimeAsync(JOB_POLL_INTERVAL_MS * 2));
    expect(hook.result.current).toBe(first);
    expect(renders.count).toBe(1);
    expect(api.getJob).toHaveBeenCalledTimes(3);
  });

  it("gives up on a job that never settles", async () => {
    api.getJob.mockResolvedValue({ status: "processing" });
    polling([{ filename: "a", job_id: "stuck", status: "processing" }]);
    await flush();
    await act(() => vi.advanceTimersByTimeAsync(JOB_POLL_INTERVAL_MS * (JOB_POLL_LIMIT + 20)));
    expect(api.getJob).toHaveBeenCalledTimes(JOB_POLL_LIMIT);
  });

  it("drops a result that arrives after the panel went away", async () => {
    let resolve!: (v: unknown) => void;
    api.getJob.mockReturnValue(new Promise((r) => (resolve = r)));
    const { hook } = polling([{ filename: "a", job_id: "j", status: "processing" }]);
    hook.unmount();
    resolve({ status: "indexed" });
    await flush();
    expect(api.getJob).toHaveBeenCalledTimes(1);
  });
});

describe("protected media", () => {
  beforeEach(() => api.presign.mockReset());

  it.each(["blob:abc", "HTTPS://x/y.png", "data:image/png;base64,AA=="])(
    "%s is shown at once without a request",
    (value) => {
      const { result } = renderHook(() => useResolvedProtectedMediaUrl(value));
      expect(result.current).toBe(value);
      expect(api.presign).not.toHaveBeenCalled();
    },
  );

  it("presigns a stored path and falls back on failure", async () => {
    api.presign
      .mockResolvedValueOnce({ url: "http://127.0.0.1:5066/api/v1/uploads/files/t?sig=s" })
      .mockRejectedValueOnce(new Error("nope"));
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { result, rerender } = renderHook(
      ({ value }) => useResolvedProtectedMediaUrl(value, { fallbackUrl: "/fallback.png", filename: "me.png" }),
      { initialProps: { value: "uploads/u/1/me.png" } },
    );
    expect(result.current).toBeUndefined();
    await act(async () => {});
    expect(api.presign).toHaveBeenCalledWith({ file_path: "uploads/u/1/me.png", filename: "me.png" });
    expect(result.current).toBe("http://127.0.0.1:5066/api/v1/uploads/files/t?sig=s");
    rerender({ value: "uploads/u/2/other.png" });
    await act(async () => {});
    expect(result.current).toBe("/fallback.png");
    expect(error).toHaveBeenCalledWith("Failed to resolve protected media url:", expect.any(Error));
    rerender({ value: "" });
    expect(result.current).toBe("/fallback.png");
  });
});
