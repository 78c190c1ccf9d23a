// What the run history keeps of a request: the parameters that say what ran, in the shape the
// request was made in (the shape an approval's payload has), so a run started here, one approved
// and one waiting for approval read alike. File contents and environment values are never kept.
import { isPlainObject } from './home.mjs';

const orNull = (v) => (v === undefined ? null : v);

const RECORDS = {
  command: (p) => ({
    command: orNull(p.command),
    args: orNull(p.args),
    cwd: orNull(p.cwd),
    shell: orNull(p.shell),
    timeoutMs: orNull(p.timeoutMs),
    noOutputTimeoutMs: orNull(p.noOutputTimeoutMs),
  }),
  start_process: (p) => ({ ...RECORDS.command(p), detached: p.detached === true }),
  read_file: (p) => ({ path: orNull(p.path), encoding: orNull(p.encoding), maxBytes: orNull(p.maxBytes) }),
  write_file: (p) => ({
    path: orNull(p.path),
    overwrite: orNull(p.overwrite),
    bytes: typeof p.content === 'string' ? Buffer.byteLength(p.content) : null,
  }),
  invoke_skill: (p) => ({ name: orNull(p.name), args: orNull(p.args) }),
  invoke_mcp_tool: (p) => ({
    serverName: orNull(p.serverName),
    toolName: orNull(p.toolName),
    arguments: orNull(p.arguments),
  }),
};

export function requestRecord(kind, params) {
  if (!isPlainObject(params)) return params === undefined ? null : params;
  const make = RECORDS[kind];
  if (make) return make(params);
  const { content: _content, env: _env, ...rest } = params;
  return rest;
}
