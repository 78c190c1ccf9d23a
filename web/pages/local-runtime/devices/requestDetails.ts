// What a run or an approval asks for, as labelled lines for the devices tab.

export type DetailLabel =
  | "command"
  | "workingDirectory"
  | "startMode"
  | "path"
  | "encoding"
  | "readLimit"
  | "writeMode"
  | "recursiveWatch"
  | "watchId"
  | "clearAfterRead"
  | "processId"
  | "signal"
  | "skill"
  | "arguments"
  | "mcpTool"
  | "title"
  | "body"
  | "clipboard";

/** A detail whose value is a message key (with values) rather than literal text. */
export interface KeyedValue {
  key: string;
  values?: Record<string, number | string>;
}

export interface RequestDetail {
  label: DetailLabel;
  value: string | KeyedValue;
  mono: boolean;
}

const MONO = new Set<DetailLabel>([
  "command",
  "workingDirectory",
  "path",
  "watchId",
  "processId",
  "skill",
  "arguments",
  "mcpTool",
]);

function text(value: unknown): string | undefined {
  if (typeof value === "string") {
    const t = value.trim();
    return t ? t : undefined;
  }
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  if (typeof value === "boolean") return String(value);
  return undefined;
}

// Characters a POSIX shell reader would take for something other than a plain word.
const PLAIN_WORD = /^[A-Za-z0-9_@%+=:,./-]+$/;

/** Quotes one argument so that the shown line reads back as exactly the words that will run. */
export function quoteArgument(arg: string): string {
  if (arg !== "" && PLAIN_WORD.test(arg)) return arg;
  return `'${arg.replace(/'/g, `'\\''`)}'`;
}

/** The command with its arguments, each quoted where needed; undefined without a command. */
export function commandLine(payload: Record<string, unknown>): string | undefined {
  const command = typeof payload.command === "string" ? payload.command : undefined;
  if (!command || !command.trim()) return undefined;
  const args = Array.isArray(payload.args) ? payload.args : [];
  const words = [
    command,
    ...args.map((a) =>
      typeof a === "string" ? a : typeof a === "number" || typeof a === "boolean" ? String(a) : JSON.stringify(a),
    ),
  ];
  return words.map(quoteArgument).join(" ");
}

const yesNo = (v: unknown): KeyedValue | undefined => (typeof v === "boolean" ? { key: v ? "yes" : "no" } : undefined);

export function requestDetails(runType: string | null | undefined, payloadInput: unknown): RequestDetail[] {
  const payload =
    payloadInput && typeof payloadInput === "object" && !Array.isArray(payloadInput)
      ? (payloadInput as Record<string, unknown>)
      : {};
  const out: RequestDetail[] = [];
  const add = (label: DetailLabel, value: string | KeyedValue | undefined) => {
    if (value === undefined) return;
    out.push({ label, value, mono: MONO.has(label) });
  };
  switch (runType) {
    case "command":
    case "start_process":
      add("command", commandLine(payload));
      add("workingDirectory", text(payload.cwd));
      if (runType === "start_process" && payload.detached === true) add("startMode", { key: "backgroundProcess" });
      break;
    case "read_file":
      add("path", text(payload.path));
      add("encoding", text(payload.encoding));
      add("readLimit", text(payload.max_bytes));
      break;
    case "write_file":
      add("path", text(payload.path));
      if (typeof payload.overwrite === "boolean")
        add("writeMode", { key: payload.overwrite ? "overwrite" : "writeIfMissing" });
      break;
    case "watch_path":
      add("path", text(payload.path));
      add("recursiveWatch", yesNo(payload.recursive));
      break;
    case "poll_watch_events":
      add("watchId", text(payload.watch_id));
      add("clearAfterRead", yesNo(payload.clear));
      break;
    case "unwatch_path":
      add("watchId", text(payload.watch_id));
      break;
    case "get_process":
    case "stop_process":
      add("processId", text(payload.process_id));
      if (runType === "stop_process") add("signal", text(payload.signal));
      break;
    case "install_skill":
      add("skill", text(payload.skill_reference));
      break;
    case "invoke_skill": {
      add("skill", text(payload.skill_name));
      const args = Array.isArray(payload.skill_args)
        ? payload.skill_args.map((a) => quoteArgument(String(a))).join(" ")
        : undefined;
      add("arguments", text(args));
      break;
    }
    case "invoke_mcp_tool": {
      add("mcpTool", mcpToolName(payload));
      add("arguments", mcpArguments(payload.arguments));
      break;
    }
    case "show_notification":
      add("title", text(payload.title));
      add("body", text(payload.body));
      break;
    case "set_clipboard": {
      const content = typeof payload.clipboard_content === "string" ? payload.clipboard_content.trim() : "";
      add("clipboard", { key: "clipboardCharacters", values: { count: [...content].length } });
      break;
    }
    default:
      add("command", commandLine(payload));
      add("path", text(payload.path));
      add("workingDirectory", text(payload.cwd));
      add("skill", text(payload.skill_name));
      add("mcpTool", mcpToolName(payload));
      add("processId", text(payload.process_id));
      add("watchId", text(payload.watch_id));
  }
  return out;
}

function mcpToolName(payload: Record<string, unknown>): string | undefined {
  const parts = [text(payload.server_name), text(payload.tool_name)].filter((p): p is string => Boolean(p));
  return parts.length ? parts.join(" / ") : undefined;
}

function mcpArguments(value: unknown): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (Array.isArray(value) && value.length === 0) return undefined;
  if (typeof value === "object" && !Array.isArray(value) && Object.keys(value as object).length === 0) return undefined;
  return JSON.stringify(value, null, 2);
}

export const RUN_KIND_LABELS: Record<string, string> = {
  command: "command",
  read_file: "readFile",
  write_file: "writeFile",
  watch_path: "watchPath",
  list_watches: "listWatches",
  poll_watch_events: "pollWatchEvents",
  unwatch_path: "unwatchPath",
  start_process: "startProcess",
  list_processes: "listProcesses",
  get_process: "getProcess",
  stop_process: "stopProcess",
  install_skill: "installSkill",
  invoke_skill: "invokeSkill",
  invoke_mcp_tool: "invokeMcpTool",
  get_clipboard: "getClipboard",
  set_clipboard: "setClipboard",
  show_notification: "showNotification",
};

export const RUN_STATUS_LABELS: Record<string, string> = {
  queued: "queued",
  running: "running",
  approval_required: "approvalRequired",
  completed: "completed",
  failed: "failed",
  canceled: "canceled",
  timed_out: "timedOut",
};

/** The run's own summary unless blank or just its type; undefined means "use the kind label". */
export function runTitle(summary: string | null | undefined, runType: string | null | undefined): string | undefined {
  const s = typeof summary === "string" ? summary.trim() : "";
  if (!s || s === runType) return undefined;
  return s;
}
