import type { ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import { normalizePacks, recommendedSkillsFor, samePackSet } from "@/pages/local-runtime/capabilities/packs";
import { useLocalRuntimeMonitor } from "@/pages/local-runtime/devices/useLocalRuntimeMonitor";
import { getToastState, resetToastsForTests } from "@/components/toast/store";
import { defaultDeviceName } from "@/pages/local-runtime/device";
import { shortErrorText, withTimeout } from "@/pages/local-runtime/errors";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";

afterEach(() => {
  removeNativeRuntime();
  resetToastsForTests();
});

describe("capability packs", () => {
  it.each<[unknown, string, string[]]>([
    [undefined, "student", ["learning_capture", "research_assistant"]],
    [
      ["advanced_automation", " office_bridge ", "unknown", "advanced_automation"],
      "white_collar",
      ["advanced_automation", "office_bridge"],
    ],
    [["unknown"], "custom", ["office_bridge", "research_assistant"]],
    [[], "custom", ["office_bridge", "research_assistant"]],
    ["office_bridge", "whatever", ["office_bridge", "research_assistant"]],
  ])("%j for %s", (value, profile, packs) => {
    expect(normalizePacks(value, profile)).toEqual(packs);
  });

  it("recommended skills follow the packs, each once", () => {
    expect(recommendedSkillsFor(["learning_capture", "research_assistant"])).toEqual([
      "Obsidian",
      "Summarize",
      "Openai Whisper",
      "Multi Search Engine",
    ]);
    expect(samePackSet(["a", "b"], ["b", "a"])).toBe(true);
    expect(samePackSet(["a"], ["a", "b"])).toBe(false);
  });

  it("default device names", () => {
    expect(defaultDeviceName({ platform: "macos" })).toBe("This macos Device");
    expect(defaultDeviceName(null)).toBe("This Norvanta Device");
  });
});

describe("errors and time limits", () => {
  it("short error texts keep two lines without the stack", () => {
    expect(shortErrorText(new Error("agentd_connect_failed:\n refused \n\nmore"))).toBe(
      "agentd_connect_failed: refused",
    );
    expect(shortErrorText("Error: skill_hub_not_configured")).toBe("skill_hub_not_configured");
  });

  it("a slow call fails with its code", async () => {
    await expect(withTimeout(new Promise(() => {}), 10, "local_runtime_status_timeout")).rejects.toThrow(
      "local_runtime_status_timeout",
    );
    await expect(withTimeout(Promise.resolve(1), 10, "x")).resolves.toBe(1);
  });
});

const inEnglish = ({ children }: { children: ReactNode }) => (
  <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
    {children}
  </IntlProvider>
);

describe("local runtime monitor", () => {
  const status = (running: boolean, configured = true) => ({
    daemon_running: running,
    device: { configured, deviceId: "dev1" },
  });

  it.each<
    [
      string,
      Record<string, (args?: Record<string, unknown>) => unknown>,
      Partial<{
        warning: string;
        approvals: number;
        runs: number;
        running: boolean;
        approvalsUnread: boolean;
        runsUnread: boolean;
      }>,
    ]
  >([
    [
      "service stopped on a paired machine",
      { get_local_agent_status: () => status(false) },
      { warning: "daemonStopped", running: false },
    ],
    ["service stopped, not paired", { get_local_agent_status: () => status(false, false) }, { warning: "" }],
    [
      "history down with a connection failure: the history is unread, not empty",
      {
        get_local_agent_status: () => status(true),
        list_local_approvals: () => [{ id: "a" }],
        list_local_run_history: () => Promise.reject("agentd_connect_failed: refused"),
      },
      { warning: "", approvals: 1, runs: 0, running: true, approvalsUnread: false, runsUnread: true },
    ],
    [
      "both lists failing otherwise: both unread",
      {
        get_local_agent_status: () => status(true),
        list_local_approvals: () => Promise.reject("boom"),
        list_local_run_history: () => Promise.reject("agentd_history_decode_failed:x"),
      },
      { warning: "", approvals: 0, runs: 0, approvalsUnread: true, runsUnread: true },
    ],
    [
      "both lists read, though empty",
      {
        get_local_agent_status: () => status(true),
        list_local_approvals: () => [],
        list_local_run_history: () => [],
      },
      { warning: "", approvals: 0, runs: 0, approvalsUnread: false, runsUnread: false },
    ],
  ])("%s", async (_name, answers, expected) => {
    installNativeRuntime({ invoke: async (cmd, args) => (answers[cmd] ? answers[cmd](args) : null) });
    const { result } = renderHook(() => useLocalRuntimeMonitor(true), { wrapper: inEnglish });
    await waitFor(() => expect(result.current.available).toBe(true));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.deviceId).toBe("dev1");
    if (expected.warning !== undefined) expect(result.current.warning).toBe(expected.warning);
    if (expected.approvals !== undefined) expect(result.current.approvals.length).toBe(expected.approvals);
    if (expected.runs !== undefined) expect(result.current.runHistory.length).toBe(expected.runs);
    if (expected.running !== undefined) expect(result.current.daemonRunning).toBe(expected.running);
    if (expected.approvalsUnread !== undefined) expect(result.current.approvalsUnread).toBe(expected.approvalsUnread);
    if (expected.runsUnread !== undefined) expect(result.current.runHistoryUnread).toBe(expected.runsUnread);
  });

  it("a decision removes its card at once and says so in the page's language", async () => {
    let pending = [{ id: "a1" }, { id: "a2" }];
    let readings = 0;
    const lists: Array<() => void> = [];
    installNativeRuntime({
      invoke: async (cmd, args) => {
        if (cmd === "get_local_agent_status") return status(true);
        if (cmd === "list_local_run_history") return [];
        if (cmd === "list_local_approvals") {
          readings += 1;
          // Readings after the first wait until the test lets them answer.
          if (readings > 1) await new Promise<void>((resolve) => lists.push(resolve));
          return pending;
        }
        if (cmd === "deny_local_approval" || cmd === "approve_local_approval") {
          pending = pending.filter((a) => a.id !== (args as { approvalId: string }).approvalId);
          return { ok: true };
        }
        return null;
      },
    });
    const { result } = renderHook(() => useLocalRuntimeMonitor(true), { wrapper: inEnglish });
    await waitFor(() => expect(result.current.approvals.map((a) => a.id)).toEqual(["a1", "a2"]));
    let decided: Promise<void> | undefined;
    act(() => {
      decided = result.current.resolveApproval("a1", "deny");
    });
    // The card goes while the reading that follows the decision has not answered yet.
    await waitFor(() => expect(result.current.approvals.map((a) => a.id)).toEqual(["a2"]));
    await waitFor(() => expect(lists.length).toBe(1));
    await act(async () => {
      lists[0]();
      await decided;
    });
    expect(result.current.approvals.map((a) => a.id)).toEqual(["a2"]);
    const titles = getToastState().toasts.map((t) => t.title);
    expect(titles).toContain("Denied the request on this computer");
    expect(titles.join(" ")).not.toMatch(/[\u4e00-\u9fff]/);
  });

  it("a reading slower than the presses of Refresh still shows its answer", async () => {
    const answers: Array<(runs: unknown[]) => void> = [];
    installNativeRuntime({
      invoke: async (cmd) => {
        if (cmd === "get_local_agent_status") return status(true);
        if (cmd === "list_local_approvals") return [];
        if (cmd === "list_local_run_history") return new Promise((resolve) => answers.push(resolve));
        return null;
      },
    });
    const { result } = renderHook(() => useLocalRuntimeMonitor(true), { wrapper: inEnglish });
    await waitFor(() => expect(answers.length).toBe(1));
    for (let i = 0; i < 3; i += 1) void result.current.refresh();
    answers[0]([{ id: "run1", status: "completed" }]);
    await waitFor(() => expect(result.current.runHistory.map((r) => r.id)).toEqual(["run1"]));
    // The presses made one more reading, no more.
    await waitFor(() => expect(answers.length).toBe(2));
    answers[1]([]);
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(answers.length).toBe(2);
  });
});
