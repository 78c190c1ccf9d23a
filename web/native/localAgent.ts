// Client of the local agent runtime: one function per native command or agent method. It adds only
// argument names and defaults; starting the service, time limits and record shapes are the
// desktop shell's business.
import { invoke, native_runtime_available } from "./bridge";
import type {
  LocalAgentStatus,
  LocalApproval,
  LocalCapabilitySummary,
  LocalCommandExecutionResult,
  LocalManagedProcess,
  LocalMcpCatalog,
  LocalProcessOutputSlice,
  LocalRunHistoryItem,
  McpInstallReply,
  McpRegistrySearchReply,
  McpServerDetails,
  RuntimeMeta,
  SkillHubSearchReply,
} from "./localAgentTypes";

export const LOCAL_RUNTIME_UNAVAILABLE = "local_runtime_unavailable";

export const LOCAL_AGENT_SHELL_OUTDATED =
  "local_agent_shell_outdated: current desktop shell does not expose invoke_local_agent_rpc; rebuild or reinstall the native app package before testing this web build";

function withoutAbsent(args: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) if (value !== undefined) out[key] = value;
  return out;
}

/** Invokes one application command; absent arguments are left out so the shell applies its defaults. */
export async function invoke_local_command<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!native_runtime_available()) throw new Error(LOCAL_RUNTIME_UNAVAILABLE);
  return invoke<T>(command, withoutAbsent(args));
}

function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Sends one agent method through the generic pass-through command. */
export async function invoke_local_agent_rpc_from_ui<T>(
  method: string,
  params: Record<string, unknown> = {},
  longRunning = false,
): Promise<T> {
  try {
    return await invoke_local_command<T>("invoke_local_agent_rpc", {
      method,
      params: withoutAbsent(params),
      longRunning,
    });
  } catch (error) {
    const text = failureText(error);
    if (text.includes("Command") && text.includes("not found") && text.includes("invoke_local_agent_rpc")) {
      throw new Error(LOCAL_AGENT_SHELL_OUTDATED);
    }
    throw error;
  }
}

export function isLocalAgentRuntimeAvailable(): Promise<boolean> {
  return Promise.resolve(native_runtime_available());
}

export const startLocalAgentService = () => invoke_local_command<RuntimeMeta>("start_local_agent_service");
export const stopLocalAgentService = () => invoke_local_command<Record<string, unknown>>("stop_local_agent_service");
export const getLocalAgentStatus = () => invoke_local_command<LocalAgentStatus>("get_local_agent_status");
export const listLocalSkills = () => invoke_local_command<LocalCapabilitySummary[]>("list_local_skills");

export const listLocalMcpServers = () =>
  invoke_local_agent_rpc_from_ui<Array<{ name?: string | null }>>("list_mcp_servers", {}, false);

export const getLocalMcpCatalog = (options: { refresh?: boolean } = {}) =>
  invoke_local_agent_rpc_from_ui<LocalMcpCatalog>("get_mcp_catalog", { refresh: options.refresh ?? false }, true);

export const invokeLocalMcpTool = (
  serverName: string,
  toolName: string,
  args: Record<string, unknown> = {},
  options: { timeoutMs?: number } = {},
) =>
  invoke_local_agent_rpc_from_ui<unknown>(
    "run_mcp_tool",
    { serverName, toolName, arguments: args, timeoutMs: options.timeoutMs },
    true,
  );

export const searchSmitheryMcpServers = (query: string, options: { limit?: number } = {}) =>
  invoke_local_agent_rpc_from_ui<McpRegistrySearchReply>(
    "search_smithery_mcp_servers",
    { query, limit: options.limit },
    true,
  );

export const getSmitheryMcpServerDetails = (qualifiedName: string, options: { connectionUrl?: string | null } = {}) =>
  invoke_local_agent_rpc_from_ui<McpServerDetails>(
    "get_smithery_mcp_server_details",
    { qualifiedName, connectionUrl: options.connectionUrl ?? undefined },
    false,
  );

export const installSmitheryMcpServer = (input: {
  qualifiedName: string;
  installName: string;
  connectionUrl?: string | null;
  config?: Record<string, unknown>;
  overwrite?: boolean;
}) =>
  invoke_local_agent_rpc_from_ui<McpInstallReply>(
    "install_smithery_mcp_server",
    {
      qualifiedName: input.qualifiedName,
      installName: input.installName,
      connectionUrl: input.connectionUrl ?? undefined,
      config: input.config ?? {},
      overwrite: input.overwrite ?? false,
    },
    true,
  );

export const searchClawHubSkills = (query: string, options: { limit?: number; refresh?: boolean } = {}) =>
  invoke_local_agent_rpc_from_ui<SkillHubSearchReply>(
    "search_clawhub_skills",
    { query, limit: options.limit, refresh: options.refresh ?? false },
    true,
  );

/** Replaces the system clipboard with `content` (the desktop's own clipboard command). */
export const setLocalClipboard = (content: string) => invoke_local_command<unknown>("set_local_clipboard", { content });
export const listLocalApprovals = () => invoke_local_command<LocalApproval[]>("list_local_approvals");
export const approveLocalApproval = (approvalId: string) =>
  invoke_local_command<unknown>("approve_local_approval", { approvalId });
export const denyLocalApproval = (approvalId: string) =>
  invoke_local_command<unknown>("deny_local_approval", { approvalId });
export const syncLocalCapabilities = () => invoke_local_command<unknown>("sync_local_capabilities");

export const installLocalSkillFromClawHub = (slug: string, installDeps = false) =>
  invoke_local_command<unknown>("install_local_skill_from_clawhub", { slug, installDeps });
export const uninstallLocalSkill = (name: string) => invoke_local_command<unknown>("uninstall_local_skill", { name });
export const setupLocalPythonSkillEnv = (name: string) =>
  invoke_local_command<unknown>("setup_local_python_skill_env", { name });
export const ensureLocalManagedPython = () =>
  invoke_local_command<{ managed_python?: { installed?: boolean } | null }>("ensure_local_managed_python");

export const updateLocalCapabilityPreferences = (input: { profile: string; enabledPacks: string[] }) =>
  invoke_local_command<unknown>("update_local_capability_preferences", {
    profile: input.profile,
    enabledPacks: input.enabledPacks,
  });

export const startLocalSkillProcess = (
  name: string,
  options: { args?: string[]; timeoutMs?: number; noOutputTimeoutMs?: number } = {},
) =>
  invoke_local_command<LocalManagedProcess>("start_local_skill_process", {
    name,
    args: options.args ?? [],
    timeoutMs: options.timeoutMs,
    noOutputTimeoutMs: options.noOutputTimeoutMs,
  });

export const listLocalRunHistory = (limit = 20) =>
  invoke_local_command<LocalRunHistoryItem[]>("list_local_run_history", { limit });
/** One pending approval whole (the lists carry each one bounded). */
export const readLocalApproval = (approvalId: string) =>
  invoke_local_agent_rpc_from_ui<LocalApproval>("read_approval", { approvalId }, true);
/** One run of the history whole (the lists carry each one bounded). */
export const readLocalRun = (runId: string) =>
  invoke_local_agent_rpc_from_ui<LocalRunHistoryItem>("read_run", { runId }, true);

export const startLocalProcess = (
  command: string,
  options: {
    args?: string[];
    cwd?: string;
    env?: Record<string, unknown>;
    timeoutMs?: number;
    noOutputTimeoutMs?: number;
    detached?: boolean;
  } = {},
) =>
  invoke_local_command<LocalManagedProcess>("start_local_process", {
    command,
    args: options.args ?? [],
    cwd: options.cwd,
    env: options.env ?? {},
    timeoutMs: options.timeoutMs,
    noOutputTimeoutMs: options.noOutputTimeoutMs,
    detached: options.detached ?? false,
  });

export const listLocalProcesses = () => invoke_local_command<LocalManagedProcess[]>("list_local_processes");
export const getLocalProcess = (processId: string) =>
  invoke_local_command<LocalManagedProcess>("get_local_process", { processId });
export const waitLocalProcess = (processId: string, options: { timeoutMs?: number } = {}) =>
  invoke_local_command<LocalCommandExecutionResult>("wait_local_process", { processId, timeoutMs: options.timeoutMs });
export const pollLocalProcessOutput = (processId: string, options: { cursor?: number; maxBytes?: number } = {}) =>
  invoke_local_command<LocalProcessOutputSlice>("poll_local_process_output", {
    processId,
    cursor: options.cursor,
    maxBytes: options.maxBytes,
  });
export const readLocalProcessLog = (
  processId: string,
  options: { stream?: "combined" | "stdout" | "stderr"; offset?: number; maxBytes?: number } = {},
) =>
  invoke_local_command<LocalProcessOutputSlice>("read_local_process_log", {
    processId,
    stream: options.stream ?? "combined",
    offset: options.offset,
    maxBytes: options.maxBytes,
  });
export const stopLocalProcess = (processId: string, signal = "SIGTERM") =>
  invoke_local_command<LocalManagedProcess>("stop_local_process", { processId, signal });

export const setLocalDeviceCredentials = (
  serverUrl: string,
  deviceId: string,
  deviceToken: string,
  options: { name?: string; platform?: string; deviceFamily?: string; clientVersion?: string } = {},
) =>
  invoke_local_command<unknown>("set_local_device_credentials", {
    serverUrl,
    deviceId,
    deviceToken,
    name: options.name,
    platform: options.platform,
    deviceFamily: options.deviceFamily,
    clientVersion: options.clientVersion,
  });
export const clearLocalDeviceCredentials = () => invoke_local_command<unknown>("clear_local_device_credentials");
export const updateLocalDeviceName = (name: string) =>
  invoke_local_command<unknown>("update_local_device_name", { name });

/** The program's own version as the desktop shell reports it. */
export async function getAppVersion(): Promise<string | undefined> {
  const info = await invoke_local_command<{ version?: unknown }>("get_app_info");
  return typeof info?.version === "string" && info.version.trim() ? info.version.trim() : undefined;
}
