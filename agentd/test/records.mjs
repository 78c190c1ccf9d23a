// The record shapes the desktop program decodes, member by member, and a strict checker:
// every declared key present with its type, and no other key.
import assert from 'node:assert/strict';

const T = 'text',
  OT = '?text',
  B = 'bool',
  U = 'u64',
  OU16 = '?u16',
  OU32 = '?u32',
  OI32 = '?i32',
  L = 'texts',
  ANY = 'any';

export const RECORDS = {
  LocalAgentStatus: {
    platform: T,
    state_dir: T,
    skills_dir: T,
    mcp_config_path: T,
    skill_count: U,
    mcp_server_count: U,
    daemon_port: OU16,
    daemon_running: B,
    ws_connected: B,
    approval_count: U,
    capability_profile: T,
    enabled_capability_packs: L,
    recommended_skills: L,
    device_configured: B,
    device: '?LocalAgentDevice',
    managed_python: '?LocalManagedPythonStatus',
  },
  LocalAgentDevice: {
    configured: B,
    serverUrl: T,
    deviceId: T,
    fingerprint: T,
    fingerprintVersion: T,
    name: T,
    autoConnect: B,
  },
  LocalManagedPythonStatus: {
    source: T,
    installed: B,
    path: OT,
    executable: OT,
    release_tag: OT,
    asset_name: OT,
    target_triple: OT,
    version_prefix: OT,
    installed_at: OT,
    installing: B,
    proxy_configured: B,
    proxy_url: OT,
    proxy_source: OT,
    last_error: OT,
    last_error_code: OT,
    last_error_hint: OT,
    last_error_details: OT,
    last_error_at: OT,
  },
  LocalCapabilitySummary: {
    name: T,
    label: OT,
    description: OT,
    enabled: B,
    source: T,
    slug: OT,
    owner: OT,
    version: OT,
    moderation: OT,
    installed_at: OT,
    runner: ANY,
    runtime: '?LocalSkillRuntimeSummary',
  },
  LocalSkillRuntimeSummary: {
    kind: OT,
    readiness: OT,
    hasRunner: B,
    requiresSetup: B,
    environment: OT,
    executable: OT,
    script: OT,
    requirements: OT,
    venvPath: OT,
    installedAt: OT,
    preparedAt: OT,
    lastError: OT,
    managedPythonError: OT,
  },
  LocalMcpCatalog: { generated_at: T, servers: '[LocalMcpServerCatalog]' },
  LocalMcpServerCatalog: {
    name: T,
    label: OT,
    description: OT,
    enabled: B,
    source: T,
    transport: T,
    command: OT,
    args: L,
    cwd: OT,
    url: OT,
    discovery_state: T,
    cached: B,
    discovered: B,
    discovered_at: OT,
    protocol_version: OT,
    server_info: '?LocalMcpServerInfo',
    tools: '[LocalMcpTool]',
    tool_count: U,
    error: '?LocalMcpCatalogError',
  },
  LocalMcpServerInfo: { name: OT, title: OT, version: OT },
  LocalMcpTool: { name: T, title: OT, description: OT, input_schema: ANY, annotations: ANY },
  LocalMcpCatalogError: { code: T, message: T },
  LocalManagedProcess: {
    id: T,
    run_kind: T,
    summary: T,
    skill_name: OT,
    pid: OU32,
    command: T,
    args: L,
    cwd: OT,
    status: T,
    exit_code: OI32,
    signal: OT,
    started_at: T,
    ended_at: OT,
    stdout: T,
    stderr: T,
    combined_output: T,
    stdout_bytes: U,
    stderr_bytes: U,
    combined_bytes: U,
    stdout_path: OT,
    stderr_path: OT,
    combined_path: OT,
    last_output_at: OT,
    error_message: OT,
    timed_out: B,
    output_truncated: B,
    discarded_bytes: U,
  },
  LocalProcessOutputSlice: {
    process_id: T,
    stream: T,
    offset: U,
    next_offset: U,
    bytes_read: U,
    total_bytes: U,
    has_more: B,
    content: T,
    path: T,
    status: T,
    exit_code: OI32,
    signal: OT,
    timed_out: B,
    error_message: OT,
  },
  LocalCommandExecutionResult: {
    ok: B,
    status: T,
    process_id: OT,
    exit_code: OI32,
    signal: OT,
    timed_out: B,
    error_message: OT,
    stdout: T,
    stderr: T,
    combined_output: T,
    stdout_bytes: U,
    stderr_bytes: U,
    combined_bytes: U,
    stdout_path: OT,
    stderr_path: OT,
    combined_path: OT,
    last_output_at: OT,
    output_truncated: B,
    discarded_bytes: U,
    response_payload: ANY,
  },
  LocalRunHistoryItem: {
    id: T,
    run_id: OT,
    trace_id: OT,
    source: T,
    run_type: T,
    status: T,
    summary: T,
    request_payload: ANY,
    response_payload: ANY,
    stdout: OT,
    stderr: OT,
    error_message: OT,
    started_at: T,
    completed_at: OT,
  },
  LocalApproval: { id: T, run_id: T, trace_id: OT, created_at: T, kind: T, summary: T, payload: ANY },
  LocalFileWatch: { id: T, path: T, recursive: B, created_at: T },
  LocalFileWatchEvent: { id: T, watch_id: T, path: T, event_type: T, filename: OT, at: T },
};

function checkValue(type, v, where) {
  if (type === ANY) return;
  if (type.startsWith('?')) {
    if (v === null) return;
    checkValue(type.slice(1), v, where);
    return;
  }
  if (type.startsWith('[')) {
    assert.ok(Array.isArray(v), `${where} is a list`);
    v.forEach((e, i) => checkRecord(type.slice(1, -1), e, `${where}[${i}]`));
    return;
  }
  if (RECORDS[type]) {
    checkRecord(type, v, where);
    return;
  }
  switch (type) {
    case T:
      assert.equal(typeof v, 'string', `${where} is text`);
      break;
    case B:
      assert.equal(typeof v, 'boolean', `${where} is a boolean`);
      break;
    case L:
      assert.ok(Array.isArray(v) && v.every((s) => typeof s === 'string'), `${where} is a list of texts`);
      break;
    case U:
      assert.ok(Number.isSafeInteger(v) && v >= 0, `${where} is an unsigned integer`);
      break;
    case 'u16':
      assert.ok(Number.isInteger(v) && v >= 0 && v <= 65535, `${where} is a u16`);
      break;
    case 'u32':
      assert.ok(Number.isInteger(v) && v >= 0 && v <= 4294967295, `${where} is a u32`);
      break;
    case 'i32':
      assert.ok(Number.isInteger(v) && v >= -2147483648 && v <= 2147483647, `${where} is an i32`);
      break;
    default:
      throw new Error(`unknown type ${type}`);
  }
}

export function checkRecord(name, value, where = name) {
  const schema = RECORDS[name];
  assert.ok(value !== null && typeof value === 'object' && !Array.isArray(value), `${where} is an object`);
  assert.deepEqual(Object.keys(value).sort(), Object.keys(schema).sort(), `${where} has exactly the keys of ${name}`);
  for (const [key, type] of Object.entries(schema)) checkValue(type, value[key], `${where}.${key}`);
}

export function checkList(name, value) {
  assert.ok(Array.isArray(value), `${name} list is an array`);
  value.forEach((v, i) => checkRecord(name, v, `${name}[${i}]`));
}
