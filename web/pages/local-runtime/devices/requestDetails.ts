// What a run or an approval asks for, as labelled lines for the devices tab. A request reads in the
// form the agent service takes it (an approval's payload is exactly what runs once approved, and a
// run's recorded request has the same form): camelCase members such as `serverName`, `toolName`,
// `processId`. Runs reported by the cloud may still spell them in snake_case; only those are read so.
// Every name, path and word is shown by one rule (shownText.ts), so it reads as what runs.

import { shownJson, shownText, shownWord } from "./shownText";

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

// A short value (an encoding, a limit, a signal, a notification's text) trimmed, blank ones
// dropped, with hidden characters written as escapes.
function text(value: unknown): string | undefined {
  if (typeof value === "string") {
    const t = value.trim();
    return t ? shownText(t) : undefined;
  }
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  if (typeof value === "boolean") return String(value);
  return undefined;
}

// A name the service takes as it is (a skill, a server, a tool, an id, a source): never trimmed,
// quoted when it is not a plain word.
function name(value: unknown): string | undefined {
  if (typeof value === "string") return value === "" ? undefined : shownWord(value);
  return text(value);
}

/**
 * A path exactly as the agent service will use it, never trimmed: "~", "~/…" and relative paths
 * are taken from the home folder there (for files and working folders alike), so relative ones
 * are shown under "~/"; the name itself is shown as one word (see shownText.ts). Undefined for no
 * path (the service then refuses the request, or for a working folder uses the home folder).
 */
export function pathAsUsed(value: unknown): string | undefined {
  if (typeof value !== "string" || value === "") return undefined;
  if (value === "~") return value;
  if (value.startsWith("~/")) return value.length > 2 ? `~/${shownWord(value.slice(2))}` : value;
  if (value.startsWith("/")) return shownWord(value);
  return `~/${shownWord(value)}`;
}

const word = (a: unknown): string =>
  typeof a === "string" ? a : typeof a === "number" || typeof a === "boolean" ? String(a) : JSON.stringify(a);

/** The shell program a run's `shell` names, as the agent service reads it; undefined for none. */
export function shellProgram(value: unknown): string | undefined {
  if (typeof value !== "string" || value === "" || value === "false") return undefined;
  if (value === "true" || value === "default" || value === "sh") return "/bin/sh";
  return value;
}

function basename(file: string): string {
  const parts = file.split("/");
  return parts[parts.length - 1] || file;
}

/**
 * The program line that will run, each word quoted where needed; undefined without a command.
 * With a `shell` the command text is that shell's script and the arguments its positional
 * parameters; variables the run sets or removes come first, as `env` would take them.
 */
export function commandLine(payload: Record<string, unknown>): string | undefined {
  const command = typeof payload.command === "string" ? payload.command : undefined;
  if (!command || !command.trim()) return undefined;
  const args = (Array.isArray(payload.args) ? payload.args : []).map(word);
  const shell = shellProgram(payload.shell);
  const words = shell ? [shell, "-c", command, basename(shell), ...args] : [command, ...args];
  const env = payload.env && typeof payload.env === "object" && !Array.isArray(payload.env) ? payload.env : {};
  const envWords = Object.entries(env as Record<string, unknown>).flatMap(([name, value]) =>
    value === null ? ["-u", name] : [`${name}=${word(value)}`],
  );
  return [...(envWords.length ? ["env", ...envWords] : []), ...words].map(shownWord).join(" ");
}

const yesNo = (v: unknown): KeyedValue | undefined => (typeof v === "boolean" ? { key: v ? "yes" : "no" } : undefined);

/** Where a request comes from: this machine's agent service, or a run the cloud reports. */
export type RequestOrigin = "local" | "cloud";

// The snake_case spellings a cloud run may use for the service's members.
const CLOUD_SPELLINGS: Record<string, string> = {
  maxBytes: "max_bytes",
  watchId: "watch_id",
  processId: "process_id",
  sourcePath: "skill_reference",
  name: "skill_name",
  args: "skill_args",
  serverName: "server_name",
  toolName: "tool_name",
};

export function requestDetails(
  runType: string | null | undefined,
  payloadInput: unknown,
  origin: RequestOrigin = "local",
): RequestDetail[] {
  const raw =
    payloadInput && typeof payloadInput === "object" && !Array.isArray(payloadInput)
      ? (payloadInput as Record<string, unknown>)
      : {};
  const payload: Record<string, unknown> = { ...raw };
  if (origin === "cloud")
    for (const [key, spelled] of Object.entries(CLOUD_SPELLINGS))
      if (payload[key] === undefined && raw[spelled] !== undefined) payload[key] = raw[spelled];
  const out: RequestDetail[] = [];
  const add = (label: DetailLabel, value: string | KeyedValue | undefined) => {
    if (value === undefined) return;
    out.push({ label, value, mono: MONO.has(label) });
  };
  switch (runType) {
    case "command":
    case "start_process":
      add("command", commandLine(payload));
      add("workingDirectory", pathAsUsed(payload.cwd));
      if (runType === "start_process" && payload.detached === true) add("startMode", { key: "backgroundProcess" });
      break;
    case "read_file":
      add("path", pathAsUsed(payload.path));
      add("encoding", text(payload.encoding));
      add("readLimit", text(payload.maxBytes));
      break;
    case "write_file":
      add("path", pathAsUsed(payload.path));
      add("writeMode", writeMode(payload.overwrite));
      break;
    case "watch_path":
      add("path", pathAsUsed(payload.path));
      add("recursiveWatch", yesNo(payload.recursive));
      break;
    case "poll_watch_events":
      add("watchId", name(payload.watchId));
      add("clearAfterRead", yesNo(payload.clear));
      break;
    case "unwatch_path":
      add("watchId", name(payload.watchId));
      break;
    case "get_process":
    case "stop_process":
      add("processId", name(payload.processId));
      if (runType === "stop_process") add("signal", text(payload.signal));
      break;
    case "install_skill":
      add("skill", name(payload.sourcePath));
      break;
    case "invoke_skill": {
      add("skill", name(payload.name));
      const args = Array.isArray(payload.args) ? payload.args.map((a) => shownWord(word(a))).join(" ") : undefined;
      add("arguments", args || undefined);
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
      add("path", pathAsUsed(payload.path));
      add("workingDirectory", pathAsUsed(payload.cwd));
      add("skill", name(payload.name));
      add("mcpTool", mcpToolName(payload));
      add("processId", name(payload.processId));
      add("watchId", name(payload.watchId));
  }
  return out;
}

/**
 * The write mode that applies: the service overwrites unless `overwrite` is false, so a request
 * without it overwrites too. Any other value makes the service refuse the request: no mode.
 */
function writeMode(value: unknown): KeyedValue | undefined {
  if (value === undefined || value === null || value === true) return { key: "overwrite" };
  if (value === false) return { key: "writeIfMissing" };
  return undefined;
}

function mcpToolName(payload: Record<string, unknown>): string | undefined {
  const parts = [name(payload.serverName), name(payload.toolName)].filter((p): p is string => Boolean(p));
  return parts.length ? parts.join(" / ") : undefined;
}

function mcpArguments(value: unknown): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (Array.isArray(value) && value.length === 0) return undefined;
  if (typeof value === "object" && !Array.isArray(value) && Object.keys(value as object).length === 0) return undefined;
  return shownJson(value);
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

/**
 * The run's own summary (hidden characters written as escapes) unless blank or just its type;
 * undefined means "use the kind label".
 */
export function runTitle(summary: string | null | undefined, runType: string | null | undefined): string | undefined {
  const s = typeof summary === "string" ? summary.trim() : "";
  if (!s || s === runType) return undefined;
  return shownText(s);
}
