// Init script that answers the local agent commands like a small agent service would: status,
// start and stop, processes with output, approvals, skills and MCP methods. It wraps the invoke of
// the native stand-in, so every call is recorded in window.__NORVANTA_TEST_CALLS__ as well.
export function localAgentStandInScript({
  running = false,
  paired = false,
  approvals = [],
  skills = [],
  catalog = null,
  hubResults = {},
  failures = {},
} = {}) {
  return `(() => {
  const cfg = ${JSON.stringify({ running, paired, approvals, skills, catalog, hubResults, failures })};
  const state = {
    running: cfg.running,
    device: cfg.paired
      ? { configured: true, serverUrl: "http://127.0.0.1:5066", deviceId: "dev_local", fingerprint: "fp-1", fingerprintVersion: "v1", name: "Desk", autoConnect: true }
      : { configured: false, serverUrl: "", deviceId: "", fingerprint: "fp-1", fingerprintVersion: "v1", name: "", autoConnect: true },
    approvals: cfg.approvals.slice(),
    history: [],
    processes: new Map(),
    nextId: 1,
  };
  window.__LOCAL_AGENT_STATE__ = state;
  const status = () => ({
    platform: "linux", state_dir: "/home/u/.norvanta", skills_dir: "/home/u/.norvanta/skills", mcp_config_path: "/home/u/.norvanta/mcp.json",
    skill_count: cfg.skills.length, mcp_server_count: 0, daemon_port: state.running ? 43110 : 43110, daemon_running: state.running,
    ws_connected: false, approval_count: state.approvals.length, capability_profile: "white_collar",
    enabled_capability_packs: ["office_bridge", "research_assistant"], recommended_skills: [], device_configured: state.device.configured,
    device: state.device,
    managed_python: { installed: false, installing: false, executable: null, path: null, source: "python-build-standalone", proxy_configured: false },
  });
  const needRunning = () => { if (!state.running) throw "agentd_connect_failed: Connection refused (os error 111)"; };
  const proc = (id) => { const p = state.processes.get(id); if (!p) throw "process_not_found"; return p; };
  const view = (p) => ({ ...p.rec, combined_bytes: p.out.length, combined_output: p.out });
  const rpc = (method, params) => {
    needRunning();
    if (cfg.failures[method]) throw cfg.failures[method];
    switch (method) {
      case "list_mcp_servers": return [];
      case "get_mcp_catalog": return cfg.catalog ?? { generated_at: "2026-12-14T10:00:00Z", servers: [] };
      case "run_mcp_tool": return { content: [{ type: "text", text: "echo:" + JSON.stringify(params.arguments) }], isError: false };
      case "search_clawhub_skills": return { results: cfg.hubResults[params.query] ?? [] };
      case "search_smithery_mcp_servers": throw "mcp_registry_not_configured";
      default: throw "agentd_unknown_method:" + method;
    }
  };
  const answer = (cmd, a) => {
    if (cfg.failures[cmd]) throw cfg.failures[cmd];
    switch (cmd) {
      case "get_app_info": return { name: "Norvanta", version: "0.0.16", framework_version: "6.4.2" };
      case "get_local_agent_status": return status();
      case "start_local_agent_service": state.running = true; return { port: 43110, token: "t", pid: 42 };
      case "stop_local_agent_service": { const was = state.running; state.running = false; return was ? { ok: true, result: { stopping: true } } : { already_stopped: true, ok: true }; }
      case "list_local_skills": return cfg.skills;
      case "list_local_approvals": needRunning(); return state.approvals;
      case "list_local_run_history": needRunning(); return state.history.slice(0, a.limit ?? 20);
      case "approve_local_approval":
      case "deny_local_approval": {
        needRunning();
        const i = state.approvals.findIndex((x) => x.id === a.approvalId);
        if (i < 0) throw "approval_not_found";
        const [ap] = state.approvals.splice(i, 1);
        state.history.unshift({ id: "run-" + ap.id, run_type: ap.kind, status: cmd === "approve_local_approval" ? "completed" : "canceled", summary: ap.summary, source: "approval", started_at: "2026-12-14T10:00:00Z", request_payload: ap.payload });
        return { ok: true };
      }
      case "sync_local_capabilities": return { ok: true, synced: false };
      case "install_local_skill_from_clawhub": return { ok: true, name: a.slug, installed: true };
      case "update_local_capability_preferences": return { ok: true };
      case "set_local_device_credentials":
        state.device = { ...state.device, configured: true, serverUrl: a.serverUrl, deviceId: a.deviceId, name: a.name ?? state.device.name };
        return { ok: true };
      case "clear_local_device_credentials": state.device = { ...state.device, configured: false, serverUrl: "", deviceId: "" }; return { ok: true };
      case "update_local_device_name": state.device = { ...state.device, name: a.name }; return { ok: true };
      case "start_local_process": {
        needRunning();
        const id = "proc-" + state.nextId++;
        const p = { rec: { id, run_kind: "command", summary: [a.command, ...(a.args || [])].join(" "), command: a.command, pid: 1000 + state.nextId, status: "running", started_at: new Date().toISOString(), combined_path: "/home/u/.norvanta/logs/processes/" + id + "/combined.log" }, out: "", waiters: [] };
        state.processes.set(id, p);
        const words = [a.command, ...(a.args || [])];
        if (a.command === "echo") { p.out = words.slice(1).join(" ") + "\\n"; p.rec.status = "completed"; p.rec.exit_code = 0; }
        else if (a.command === "ticker") { let n = 0; p.timer = setInterval(() => { p.out += "tick " + (++n) + "\\n"; }, 200); }
        return view(p);
      }
      case "get_local_process": needRunning(); return view(proc(a.processId));
      case "list_local_processes": needRunning(); return [...state.processes.values()].map(view);
      case "poll_local_process_output":
      case "read_local_process_log": {
        needRunning();
        const p = proc(a.processId);
        const from = cmd === "read_local_process_log" ? (a.offset ?? 0) : (a.cursor ?? 0);
        const content = p.out.slice(from, from + (a.maxBytes ?? 65536));
        return { offset: from, next_offset: from + content.length, has_more: from + content.length < p.out.length, content, total_bytes: p.out.length, path: p.rec.combined_path, status: p.rec.status, exit_code: p.rec.exit_code ?? null, signal: p.rec.signal ?? null, timed_out: false, error_message: null };
      }
      case "stop_local_process": {
        needRunning();
        const p = proc(a.processId);
        clearInterval(p.timer);
        p.rec.status = "terminating";
        setTimeout(() => { p.rec.status = "terminated"; p.rec.signal = a.signal; p.waiters.splice(0).forEach((w) => w()); }, 300);
        return view(p);
      }
      case "wait_local_process": {
        needRunning();
        const p = proc(a.processId);
        const result = () => ({ ok: p.rec.status === "completed", status: p.rec.status, process_id: p.rec.id, exit_code: p.rec.exit_code ?? null, signal: p.rec.signal ?? null, timed_out: false, combined_output: p.out, combined_bytes: p.out.length, combined_path: p.rec.combined_path });
        if (p.rec.status !== "running" && p.rec.status !== "terminating") return result();
        return new Promise((resolve) => p.waiters.push(() => resolve(result())));
      }
      case "invoke_local_agent_rpc": return rpc(a.method, a.params ?? {});
      default: return undefined;
    }
  };
  const wrap = (inner) => (cmd, args) => {
    if (!cmd.startsWith("plugin:") && cmd !== "set_shell_locale") {
      let value;
      try {
        value = answer(cmd, args ?? {});
      } catch (err) {
        window.__NORVANTA_TEST_CALLS__.push({ cmd, args: args ?? {} });
        return Promise.reject(err);
      }
      if (value !== undefined) {
        window.__NORVANTA_TEST_CALLS__.push({ cmd, args: args ?? {} });
        return Promise.resolve(value);
      }
    }
    return inner(cmd, args);
  };
  window.__NORVANTA_INTERNALS__.invoke = wrap(window.__NORVANTA_INTERNALS__.invoke);
  window.__NORVANTA__.core.invoke = wrap(window.__NORVANTA__.core.invoke);
})();`;
}
