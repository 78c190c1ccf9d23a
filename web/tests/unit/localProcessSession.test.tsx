import { afterEach, describe, expect, it, vi } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { appendPreview } from "@/pages/local-runtime/workbench/preview";
import { tailOffset, useLocalProcessSession } from "@/pages/local-runtime/workbench/useLocalProcessSession";
import { sortProcesses } from "@/pages/local-runtime/workbench/LocalActiveProcessesPanel";
import { isRunnableSkill } from "@/pages/local-runtime/workbench/LocalSkillExecutionWorkbench";
import { parseEnvInput } from "@/pages/local-runtime/workbench/LocalCommandWorkbench";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";

afterEach(() => {
  removeNativeRuntime();
  vi.useRealTimers();
});

describe("process preview and tail", () => {
  it("keeps the last 120,000 characters and counts the hidden ones", () => {
    let p = { text: "", hidden: 0 };
    p = appendPreview(p, "a".repeat(100000));
    p = appendPreview(p, "b".repeat(30000));
    expect(p.text.length).toBe(120000);
    expect(p.hidden).toBe(10000);
    expect(p.text.endsWith("b".repeat(30000))).toBe(true);
  });

  it("the tail of 500,000 bytes starts at 368,928", () => {
    expect(tailOffset(500000)).toBe(368928);
    expect(tailOffset(100)).toBe(0);
    expect(tailOffset(undefined)).toBe(0);
  });

  it.each<[string, unknown]>([
    ["", {}],
    ["  ", {}],
    ['{"A":"1"}', { A: "1" }],
  ])("environment %j", (text, value) => {
    expect(parseEnvInput(text)).toEqual(value);
  });

  it.each(["[1]", "null", "3"])("environment %j is refused as not an object", (text) => {
    expect(() => parseEnvInput(text)).toThrow("not_object");
  });

  it("live processes first, then newest", () => {
    const list = sortProcesses([
      { id: "a", status: "completed", started_at: "2026-01-03" },
      { id: "b", status: "running", started_at: "2026-01-01" },
      { id: "c", status: "terminating", started_at: "2026-01-02" },
      { id: "d", status: "failed", started_at: "2026-01-04" },
    ]);
    expect(list.map((p) => p.id)).toEqual(["c", "b", "d", "a"]);
  });

  it("a skill with a runner command but no runtime is runnable; a knowledge skill is not", () => {
    expect(isRunnableSkill({ name: "x", runner: { command: "python3" } })).toBe(true);
    expect(
      isRunnableSkill({ name: "k", runtime: { kind: "knowledge", hasRunner: false }, runner: { command: "x" } }),
    ).toBe(false);
    expect(isRunnableSkill({ name: "k" })).toBe(false);
  });
});

describe("process session", () => {
  it("attaching to a finished process loads the log tail and does not poll", async () => {
    const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
      if (cmd === "get_local_process") return { id: "p1", status: "completed", combined_bytes: 500000, exit_code: 0 };
      if (cmd === "read_local_process_log")
        return { offset: args?.offset, next_offset: 500000, content: "tail", total_bytes: 500000, status: "completed" };
      throw new Error("unexpected " + cmd);
    });
    installNativeRuntime({ invoke });
    const { result } = renderHook(() => useLocalProcessSession());
    await act(() => result.current.attachToProcess(" p1 "));
    expect(invoke).toHaveBeenCalledWith("read_local_process_log", {
      processId: "p1",
      stream: "combined",
      offset: 368928,
      maxBytes: 131072,
    });
    expect(result.current.output).toBe("tail");
    expect(result.current.hiddenOutput).toBe(368928);
    expect(result.current.result?.ok).toBe(true);
    expect(invoke.mock.calls.some(([c]) => c === "poll_local_process_output" || c === "wait_local_process")).toBe(
      false,
    );
    await expect(result.current.attachToProcess("  ")).rejects.toThrow("process_id_required");
  });

  it("a second start replaces the view; late slices of the first are dropped", async () => {
    let releaseFirstWait: (v: unknown) => void = () => {};
    let releaseSecondWait: (v: unknown) => void = () => {};
    const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
      if (cmd === "start_local_process")
        return { id: String(args?.command), status: "running", combined_bytes: 0, combined_output: "" };
      if (cmd === "poll_local_process_output") {
        return {
          next_offset: 5,
          content: `${args?.processId}-out\n`,
          total_bytes: 5,
          status: "running",
          has_more: false,
        };
      }
      if (cmd === "wait_local_process") {
        return new Promise((resolve) => {
          if (args?.processId === "first") releaseFirstWait = resolve;
          else releaseSecondWait = resolve;
        });
      }
      throw new Error("unexpected " + cmd);
    });
    installNativeRuntime({ invoke });
    const settled = vi.fn();
    const { result } = renderHook(() => useLocalProcessSession({ onProcessSettled: settled }));
    await act(async () => {
      await result.current.startCommand({ command: "first" });
    });
    await waitFor(() => expect(result.current.output).toContain("first-out"));
    await act(async () => {
      await result.current.startCommand({ command: "second" });
    });
    expect(result.current.output).toBe("");
    await act(async () => {
      releaseFirstWait({ ok: true, status: "completed", process_id: "first", combined_output: "LATE" });
    });
    expect(result.current.output).not.toContain("LATE");
    expect(result.current.processId).toBe("second");
    await waitFor(() => expect(result.current.output).toContain("second-out"));
    await act(async () => {
      releaseSecondWait({ ok: true, status: "completed", process_id: "second", exit_code: 0, combined_bytes: 5 });
    });
    await waitFor(() => expect(result.current.activeStatus).toBe("completed"));
    expect(settled).toHaveBeenCalledTimes(1);
    act(() => result.current.clearSession());
  });
});
