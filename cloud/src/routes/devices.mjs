// Devices paired with the account (local agents) and the runs asked of them. Nothing here
// executes anything: runs wait for approval and for a result reported through the control API.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, HttpError, validationError } from '../http/reply.mjs';
import { newId, nowIso } from '../store/store.mjs';
import { newToken, digest, sameToken } from '../security/tokens.mjs';
import { intQuery } from './tasks.mjs';

const RUN_TYPES = [
  'command',
  'read_file',
  'write_file',
  'watch_path',
  'list_watches',
  'poll_watch_events',
  'unwatch_path',
  'start_process',
  'list_processes',
  'get_process',
  'stop_process',
  'install_skill',
  'invoke_skill',
  'invoke_mcp_tool',
  'get_clipboard',
  'set_clipboard',
  'show_notification',
];
// Runs that change the user's machine wait for the user's approval first.
const NEEDS_APPROVAL = new Set([
  'command',
  'write_file',
  'start_process',
  'stop_process',
  'install_skill',
  'invoke_skill',
  'invoke_mcp_tool',
  'set_clipboard',
]);

function deviceView(d) {
  return {
    id: d.id,
    name: d.name,
    status: d.status,
    platform: d.platform,
    device_family: d.device_family,
    client_version: d.client_version,
    capability_counts: d.capability_counts,
    last_seen_at: d.last_seen_at,
    created_at: d.created_at,
  };
}

function runView(r) {
  const { user_id: _u, device_id: _d, ...rest } = r;
  return { ...rest, device_id: r.device_id };
}

function ownDevice(ctx) {
  const d = ctx.store.devices.get(ctx.params.id);
  if (!d || d.user_id !== ctx.user.id) throw new HttpError(404, 'device_not_found');
  return d;
}

function ownRun(ctx, device) {
  const r = ctx.store.deviceRuns.get(ctx.params.run_id);
  if (!r || r.device_id !== device.id) throw new HttpError(404, 'run_not_found');
  return r;
}

function name(value) {
  if (typeof value !== 'string' || value.trim() === '' || value.length > 100)
    throw validationError('name', 'A name of 1 to 100 characters is required', 'value_error');
  return value.trim();
}

function text(body, key) {
  const v = body[key];
  if (v === undefined || v === null) return null;
  if (typeof v !== 'string') throw validationError(key, 'Expected a text', 'string_type');
  return v.slice(0, 200);
}

function pair(ctx) {
  const { body, store, user } = ctx;
  const fingerprint = text(body, 'device_fingerprint');
  // Pairing the same machine again replaces its earlier record and token.
  if (fingerprint) {
    for (const [id, d] of store.devices)
      if (d.user_id === user.id && d.fingerprint === fingerprint) store.devices.delete(id);
  }
  const token = newToken();
  const device = {
    id: newId('dev'),
    user_id: user.id,
    name: name(body.name),
    status: 'online',
    platform: text(body, 'platform'),
    device_family: text(body, 'device_family'),
    client_version: text(body, 'client_version'),
    fingerprint,
    capability_counts: { skills: 0, mcp_servers: 0 },
    last_seen_at: nowIso(store),
    created_at: nowIso(store),
    token_digest: digest(token),
  };
  store.devices.set(device.id, device);
  return json({ device: deviceView(device), device_token: token }, 201);
}

function list(ctx) {
  const items = [...ctx.store.devices.values()].filter((d) => d.user_id === ctx.user.id).map(deviceView);
  return json({ items });
}

function rename(ctx) {
  const d = ownDevice(ctx);
  d.name = name(ctx.body.name);
  return json(deviceView(d));
}

function remove(ctx) {
  const d = ownDevice(ctx);
  ctx.store.devices.delete(d.id);
  for (const [id, r] of ctx.store.deviceRuns) if (r.device_id === d.id) ctx.store.deviceRuns.delete(id);
  return noContent();
}

function listRuns(ctx) {
  const d = ownDevice(ctx);
  const limit = intQuery(ctx.query, 'limit', 20, 1, 200);
  const items = [...ctx.store.deviceRuns.values()]
    .filter((r) => r.device_id === d.id)
    .reverse()
    .slice(0, limit)
    .map(runView);
  return json({ items });
}

function createRun(ctx) {
  const d = ownDevice(ctx);
  const { body, store } = ctx;
  if (!RUN_TYPES.includes(body.run_type)) throw validationError('run_type', 'Unknown run type', 'enum');
  const payload = body.request_payload ?? {};
  if (typeof payload !== 'object' || Array.isArray(payload) || payload === null)
    throw validationError('request_payload', 'Expected an object', 'dict_type');
  const needsApproval = NEEDS_APPROVAL.has(body.run_type);
  const run = {
    id: newId('run'),
    user_id: ctx.user.id,
    device_id: d.id,
    run_type: body.run_type,
    status: needsApproval ? 'approval_required' : 'queued',
    created_at: nowIso(store),
    started_at: null,
    completed_at: null,
    request_payload: payload,
    response_payload: needsApproval
      ? { approval: { kind: body.run_type, summary: `Allow ${body.run_type} on ${d.name}?`, details: payload } }
      : {},
  };
  store.deviceRuns.set(run.id, run);
  return json(runView(run), 201);
}

// The paired agent reports what it offers, with its device token instead of a user session.
function deviceFromToken(ctx) {
  const d = ctx.store.devices.get(ctx.params.id);
  const header = ctx.headers.authorization;
  const match = typeof header === 'string' ? /^Device\s+(\S+)$/.exec(header.trim()) : null;
  if (!d || !match || !sameToken(digest(match[1]), d.token_digest)) throw new HttpError(401, 'invalid_device_token');
  return d;
}

function namedList(value, key) {
  if (!Array.isArray(value)) throw validationError(key, 'Expected a list', 'list_type');
  return value
    .filter((x) => x && typeof x === 'object' && typeof x.name === 'string' && x.name.trim() !== '')
    .slice(0, 500)
    .map((x) => ({ name: x.name.slice(0, 200), enabled: x.enabled !== false }));
}

function reportCapabilities(ctx) {
  const d = deviceFromToken(ctx);
  const skills = namedList(ctx.body.skills ?? [], 'skills');
  const mcpServers = namedList(ctx.body.mcp_servers ?? [], 'mcp_servers');
  d.capabilities = { skills, mcp_servers: mcpServers };
  d.capability_counts = { skills: skills.length, mcp_servers: mcpServers.length };
  d.last_seen_at = nowIso(ctx.store);
  d.status = 'online';
  return json({ ok: true, capability_counts: d.capability_counts });
}

function approval(ctx) {
  const d = ownDevice(ctx);
  const run = ownRun(ctx, d);
  const decision = ctx.body.decision;
  if (decision !== 'approve' && decision !== 'deny')
    throw validationError('decision', 'Expected approve or deny', 'enum');
  if (run.status !== 'approval_required') throw new HttpError(409, 'run_not_waiting_for_approval');
  run.status = decision === 'approve' ? 'queued' : 'canceled';
  run.response_payload = { decision };
  if (decision === 'deny') run.completed_at = nowIso(ctx.store);
  return json(runView(run));
}

export function deviceRoutes() {
  return [
    compileRoute('GET', '/devices', list),
    compileRoute('POST', '/devices/pair', pair),
    compileRoute('GET', '/devices/:id', (ctx) => json(deviceView(ownDevice(ctx)))),
    compileRoute('PATCH', '/devices/:id', rename),
    compileRoute('DELETE', '/devices/:id', remove),
    compileRoute('GET', '/devices/:id/capabilities', (ctx) =>
      json(ownDevice(ctx).capabilities ?? { skills: [], mcp_servers: [] }),
    ),
    compileRoute('PUT', '/devices/:id/capabilities', reportCapabilities, { auth: false, csrf: false }),
    compileRoute('GET', '/devices/:id/runs', listRuns),
    compileRoute('POST', '/devices/:id/runs', createRun),
    compileRoute('GET', '/devices/:id/runs/:run_id', (ctx) => json(runView(ownRun(ctx, ownDevice(ctx))))),
    compileRoute('POST', '/devices/:id/runs/:run_id/approval', approval),
  ];
}
