// Records the desktop shell returns for the local agent runtime, as the pages read them.

export interface RuntimeMeta {
  port: number;
  token: string;
  pid: number | null;
}

export interface LocalAgentDevice {
  configured?: boolean;
  serverUrl?: string | null;
  deviceId?: string | null;
  fingerprint?: string | null;
  fingerprintVersion?: string | null;
  name?: string | null;
  autoConnect?: boolean;
}

export interface LocalManagedPythonStatus {
  installed?: boolean;
  installing?: boolean;
  executable?: string | null;
  path?: string | null;
  source?: string | null;
  asset_name?: string | null;
  release_tag?: string | null;
  target_triple?: string | null;
  proxy_configured?: boolean;
  proxy_source?: string | null;
  proxy_url?: string | null;
  installed_at?: string | null;
  last_error?: string | null;
  last_error_hint?: string | null;
  last_error_at?: string | null;
  last_error_details?: string | null;
}

export interface LocalAgentStatus {
  platform?: string | null;
  state_dir?: string | null;
  skills_dir?: string | null;
  mcp_config_path?: string | null;
  skill_count?: number | null;
  mcp_server_count?: number | null;
  daemon_port?: number | null;
  daemon_running?: boolean;
  ws_connected?: boolean;
  approval_count?: number | null;
  capability_profile?: string | null;
  enabled_capability_packs?: string[] | null;
  recommended_skills?: string[] | null;
  device_configured?: boolean;
  device?: LocalAgentDevice | null;
  managed_python?: LocalManagedPythonStatus | null;
}

export interface LocalSkillRuntimeSummary {
  kind?: string | null;
  readiness?: string | null;
  hasRunner?: boolean;
  [key: string]: unknown;
}

export interface LocalCapabilitySummary {
  name: string;
  label?: string | null;
  slug?: string | null;
  description?: string | null;
  enabled?: boolean;
  runner?: { command?: string | null; [key: string]: unknown } | null;
  runtime?: LocalSkillRuntimeSummary | null;
  [key: string]: unknown;
}

export interface LocalApproval {
  id: string;
  kind?: string | null;
  summary?: string | null;
  created_at?: string | null;
  payload?: Record<string, unknown> | null;
  [key: string]: unknown;
}

export interface LocalRunHistoryItem {
  id: string;
  run_type?: string | null;
  status?: string | null;
  summary?: string | null;
  source?: string | null;
  started_at?: string | null;
  request_payload?: Record<string, unknown> | null;
  error_message?: string | null;
  stderr?: string | null;
  [key: string]: unknown;
}

/** How a process ended and what it wrote, as both a process record and a command result carry it. */
export interface LocalProcessOutputFields {
  status?: string | null;
  exit_code?: number | null;
  signal?: string | null;
  timed_out?: boolean | null;
  error_message?: string | null;
  stdout?: string | null;
  stderr?: string | null;
  combined_output?: string | null;
  stdout_bytes?: number | null;
  stderr_bytes?: number | null;
  combined_bytes?: number | null;
  stdout_path?: string | null;
  stderr_path?: string | null;
  combined_path?: string | null;
  last_output_at?: string | null;
  output_truncated?: boolean | null;
  discarded_bytes?: number | null;
}

export interface LocalManagedProcess extends LocalProcessOutputFields {
  id: string;
  run_kind?: string | null;
  summary?: string | null;
  skill_name?: string | null;
  pid?: number | null;
  command?: string | null;
  started_at?: string | null;
}

export interface LocalProcessOutputSlice {
  offset?: number | null;
  next_offset?: number | null;
  has_more?: boolean | null;
  content?: string | null;
  total_bytes?: number | null;
  path?: string | null;
  status?: string | null;
  exit_code?: number | null;
  signal?: string | null;
  timed_out?: boolean | null;
  error_message?: string | null;
}

export interface LocalCommandExecutionResult extends LocalProcessOutputFields {
  ok?: boolean;
  process_id?: string | null;
  response_payload?: Record<string, unknown> | null;
}

export interface LocalMcpTool {
  name: string;
  title?: string | null;
  description?: string | null;
  input_schema?: unknown;
}

export interface LocalMcpServerCatalog {
  name: string;
  label?: string | null;
  description?: string | null;
  source?: string | null;
  transport?: string | null;
  command?: string | null;
  url?: string | null;
  discovery_state?: string | null;
  cached?: boolean | null;
  discovered_at?: string | null;
  protocol_version?: string | null;
  server_info?: { title?: string | null; [key: string]: unknown } | null;
  tools?: LocalMcpTool[] | null;
  tool_count?: number | null;
  error?: { message?: string | null; code?: string | null } | null;
}

export interface LocalMcpCatalog {
  generated_at?: string | null;
  servers?: LocalMcpServerCatalog[] | null;
}

export interface SkillHubSearchReply {
  results?: Array<{ slug: string; displayName?: string | null; summary?: string | null; score?: number | null }>;
}

export interface McpRegistrySearchReply {
  results?: Array<{
    name?: string | null;
    qualifiedName: string;
    description?: string | null;
    useCount?: number | null;
    connectionUrl?: string | null;
  }>;
}

export interface McpConfigField {
  key: string;
  title?: string | null;
  description?: string | null;
  type?: string | null;
  required?: boolean;
  defaultValue?: unknown;
  enumValues?: unknown[] | null;
  examples?: unknown[] | null;
  secret?: boolean;
  source?: "query" | "header" | "unknown" | (string & {});
  sourceName?: string | null;
}

export interface McpServerDetails {
  qualifiedName: string;
  displayName?: string | null;
  description?: string | null;
  connectionUrl?: string | null;
  remoteUrl?: string | null;
  requiresConfig?: boolean;
  toolCount?: number | null;
  configFields?: McpConfigField[] | null;
  tools?: Array<{ name: string; description?: string | null }> | null;
}

export interface McpInstallReply {
  name: string;
  qualifiedName: string;
}
