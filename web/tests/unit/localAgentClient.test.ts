import { afterEach, describe, expect, it } from "vitest";
import * as client from "@/native/localAgent";
import {
  LocalProcessInputError,
  isTerminalLocalProcessStatus,
  parseLocalProcessArgsInput,
  parseOptionalLocalProcessInteger,
} from "@/pages/local-runtime/workbench/localProcess";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";

afterEach(() => removeNativeRuntime());

describe("local agent client: what each function sends", () => {
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["run history default limit", () => client.listLocalRunHistory(), "list_local_run_history", { limit: 20 }],
    [
      "stop default signal",
      () => client.stopLocalProcess("p1"),
      "stop_local_process",
      { processId: "p1", signal: "SIGTERM" },
    ],
    [
      "log default stream",
      () => client.readLocalProcessLog("p1", { offset: 5 }),
      "read_local_process_log",
      { processId: "p1", stream: "combined", offset: 5 },
    ],
    [
      "process with only a command",
      () => client.startLocalProcess("ls"),
      "start_local_process",
      { command: "ls", args: [], env: {}, detached: false },
    ],
    [
      "skill process",
      () => client.startLocalSkillProcess("s", { timeoutMs: 9 }),
      "start_local_skill_process",
      { name: "s", args: [], timeoutMs: 9 },
    ],
    [
      "skill install",
      () => client.installLocalSkillFromClawHub("nano-pdf"),
      "install_local_skill_from_clawhub",
      { slug: "nano-pdf", installDeps: false },
    ],
    ["approve", () => client.approveLocalApproval("a1"), "approve_local_approval", { approvalId: "a1" }],
    [
      "preferences",
      () => client.updateLocalCapabilityPreferences({ profile: "student", enabledPacks: ["x"] }),
      "update_local_capability_preferences",
      { profile: "student", enabledPacks: ["x"] },
    ],
    [
      "credentials, absent options left out",
      () => client.setLocalDeviceCredentials("http://h", "d1", "tok", { name: "N" }),
      "set_local_device_credentials",
      { serverUrl: "http://h", deviceId: "d1", deviceToken: "tok", name: "N" },
    ],
    ["status", () => client.getLocalAgentStatus(), "get_local_agent_status", {}],
  ])("%s", async (_name, call, cmd, args) => {
    const { invoke } = installNativeRuntime({ invoke: async () => ({}) });
    await call();
    expect(invoke).toHaveBeenCalledWith(cmd, args);
  });

  it.each<[string, () => Promise<unknown>, Record<string, unknown>]>([
    [
      "catalog",
      () => client.getLocalMcpCatalog(),
      { method: "get_mcp_catalog", params: { refresh: false }, longRunning: true },
    ],
    ["servers", () => client.listLocalMcpServers(), { method: "list_mcp_servers", params: {}, longRunning: false }],
    [
      "tool",
      () => client.invokeLocalMcpTool("s", "t"),
      { method: "run_mcp_tool", params: { serverName: "s", toolName: "t", arguments: {} }, longRunning: true },
    ],
    [
      "hub search",
      () => client.searchClawHubSkills("pdf", { limit: 6 }),
      { method: "search_clawhub_skills", params: { query: "pdf", limit: 6, refresh: false }, longRunning: true },
    ],
    [
      "registry install",
      () => client.installSmitheryMcpServer({ qualifiedName: "@a/b", installName: "a-b" }),
      {
        method: "install_smithery_mcp_server",
        params: { qualifiedName: "@a/b", installName: "a-b", config: {}, overwrite: false },
        longRunning: true,
      },
    ],
  ])("agent method: %s", async (_name, call, args) => {
    const { invoke } = installNativeRuntime({ invoke: async () => ({}) });
    await call();
    expect(invoke).toHaveBeenCalledWith("invoke_local_agent_rpc", args);
  });

  it("an old shell without the pass-through gives the outdated text; other failures pass unchanged", async () => {
    installNativeRuntime({ invoke: async () => Promise.reject("Command invoke_local_agent_rpc not found") });
    await expect(client.listLocalMcpServers()).rejects.toThrow(client.LOCAL_AGENT_SHELL_OUTDATED);
    removeNativeRuntime();
    installNativeRuntime({ invoke: async () => Promise.reject("agentd_connect_failed: refused") });
    await expect(client.listLocalMcpServers()).rejects.toBe("agentd_connect_failed: refused");
  });

  it("outside the native runtime nothing is sent", async () => {
    await expect(client.getLocalAgentStatus()).rejects.toThrow(client.LOCAL_RUNTIME_UNAVAILABLE);
    expect(await client.isLocalAgentRuntimeAvailable()).toBe(false);
  });
});

describe("argument and integer parsing", () => {
  it.each<[string, string[]]>([
    ["--version", ["--version"]],
    ['-m "hello world" x', ["-m", "hello world", "x"]],
    ["say \u201Ccurly phrase\u201D", ["say", "curly phrase"]],
    ["'single q' \u2018also this\u2019", ["single q", "also this"]],
    ["it's fine", ["it's", "fine"]],
    ['a "" b', ["a", "b"]],
    ["   ", []],
  ])("%j", (input, words) => {
    expect(parseLocalProcessArgsInput(input)).toEqual(words);
  });

  it.each<[string, boolean, number | undefined | string]>([
    ["", false, undefined],
    ["  ", true, undefined],
    ["300000", false, 300000],
    [" 0 ", true, 0],
    ["0", false, "positiveRequired"],
    ["-1", true, "nonNegativeRequired"],
    ["-1", false, "positiveRequired"],
    ["1.5", true, "integerRequired"],
    ["abc", false, "integerRequired"],
  ])("%j allowZero=%s", (text, allowZero, expected) => {
    if (typeof expected === "string") {
      let err: unknown;
      try {
        parseOptionalLocalProcessInteger(text, { allowZero });
      } catch (e) {
        err = e;
      }
      expect(err).toBeInstanceOf(LocalProcessInputError);
      expect((err as LocalProcessInputError).code).toBe(expected);
      expect((err as Error).name).toBe("LocalProcessInputError");
    } else {
      expect(parseOptionalLocalProcessInteger(text, { allowZero })).toBe(expected);
    }
  });

  it("only running and terminating are live", () => {
    expect(
      [undefined, null, "completed", "running", "terminating", "x"].map((s) => isTerminalLocalProcessStatus(s)),
    ).toEqual([true, true, true, false, false, true]);
  });
});
