// The control API for tests, under "/__control". It answers only requests that come over
// loopback, name a loopback host (no DNS rebinding) and carry the header
// "X-Norvanta-Control: 1" (which a cross-site page cannot send without a preflight, and the
// control API answers no preflight).
import { isLoopbackHost, isLoopbackAddress } from './http/origins.mjs';
import { readRawBody, parseJsonBody, HttpError } from './http/reply.mjs';
import { resetStore, defaultConfig, nowIso, newId } from './store/store.mjs';
import { addFailRule } from './store/failures.mjs';
import { findUserByEmail, createUser, publicUser, createSession } from './store/users.mjs';
import { defaultPreferences, getPersonalization, validatePreferenceChanges } from './store/preferences.mjs';
import { validateTaskFields, createTask, applyTaskChanges } from './store/tasks.mjs';
import { hashPassword } from './security/passwords.mjs';
import { digest } from './security/tokens.mjs';
import { notifyUser } from './store/notifications.mjs';
import { SESSION_COOKIE } from './http/cookies.mjs';
import { seedExtras } from './control-seed.mjs';

function send(res, status, body) {
  if (status === 204) {
    res.writeHead(204).end();
    return;
  }
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Cache-Control': 'no-store' });
  res.end(JSON.stringify(body));
}

// Whether one of the person's pages has the live notification stream open (opened at `since`, ms
// since the epoch, or later), waiting up to `ms`.
async function listening(store, userId, ms, since) {
  const end = Date.now() + ms;
  for (;;) {
    for (const listener of store.notificationListeners)
      if (listener.userId === userId && listener.openedAt >= since) return true;
    if (Date.now() >= end) return false;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

function userOf(store, ref) {
  const user = typeof ref === 'string' ? (findUserByEmail(store, ref) ?? store.users.get(ref)) : null;
  if (!user) throw new HttpError(404, `unknown user: ${ref}`);
  return user;
}

// The stored personalization as given: its own fields only, including what the service compiled
// (the summary of the person's background no write can set).
function seedPersonalization(store, userId, given) {
  getPersonalization(store, userId);
  const record = store.personalization.get(userId);
  for (const key of Object.keys(record)) if (Object.hasOwn(given, key)) record[key] = given[key];
}

async function seed(store, body) {
  const out = { users: [], tasks: [] };
  for (const spec of body.users ?? []) {
    if (typeof spec.email !== 'string' || typeof spec.password !== 'string')
      throw new HttpError(422, 'users need email and password');
    if (findUserByEmail(store, spec.email)) throw new HttpError(409, `email_already_exists: ${spec.email}`);
    const user = createUser(store, {
      email: spec.email,
      passwordHash: await hashPassword(spec.password),
      displayName: spec.display_name ?? spec.email.split('@')[0],
      emailVerified: spec.email_verified !== false,
    });
    user.onboarding_completed = spec.onboarding_completed !== false;
    if (spec.avatar_url !== undefined) user.avatar_url = spec.avatar_url;
    const prefs = defaultPreferences(user.id);
    Object.assign(prefs, validatePreferenceChanges(spec.preferences ?? {}));
    store.preferences.set(user.id, prefs);
    if (spec.personalization) seedPersonalization(store, user.id, spec.personalization);
    out.users.push({ id: user.id, email: user.email });
  }
  for (const spec of body.tasks ?? []) {
    const user = userOf(store, spec.user);
    const { user: _u, completed_at: completedAt, ...fields } = spec;
    const task = createTask(store, user.id, validateTaskFields(fields, { creating: true }));
    if (typeof completedAt === 'string')
      applyTaskChanges(store, task, { completed_at: new Date(Date.parse(completedAt)).toISOString() });
    out.tasks.push({ id: task.id, title: task.title, step_ids: task.steps.map((s) => s.id) });
  }
  Object.assign(
    out,
    seedExtras(store, body, (ref) => userOf(store, ref)),
  );
  return out;
}

// Shapes the next chat turn: its reply text, an error event instead of the answer, a cut of
// every connection after `cut_after` events, whole connections that bring nothing
// (`stall_connections`), a pause between frames (`delay_ms`), the first `drop_connections`
// (1) connections torn down without a clean end after `drop_after` events, and `pending`: the
// reply stays "streaming" in the history until a connection has delivered the whole stream.
function pickChatScript(body) {
  const script = {};
  if (typeof body.reply === 'string') script.reply = body.reply;
  if (typeof body.error === 'string') script.error = body.error;
  for (const key of ['cut_after', 'stall_connections', 'delay_ms', 'drop_after', 'drop_connections']) {
    if (Number.isInteger(body[key]) && body[key] >= 0) script[key] = body[key];
  }
  if (script.drop_after !== undefined && script.drop_connections === undefined) script.drop_connections = 1;
  if (body.pending === true) script.pending = true;
  return script;
}

function createSystem2Task(store, userId, body) {
  const id = newId('s2');
  const events = (Array.isArray(body.events) ? body.events : []).map((e, i) => ({
    type: typeof e?.type === 'string' ? e.type : 'status',
    data: e?.data ?? {},
    seq: i + 1,
  }));
  store.system2Tasks.set(id, {
    id,
    user_id: userId,
    status: typeof body.status === 'string' ? body.status : 'completed',
    title: typeof body.title === 'string' ? body.title : 'Background task',
    created_at: nowIso(store),
    variables: body.variables ?? {},
    events,
  });
  return { id };
}

function configure(store, body) {
  const allowed = defaultConfig();
  for (const [key, value] of Object.entries(body)) {
    if (!(key in allowed)) throw new HttpError(422, `unknown config key: ${key}`);
    if (key === 'email_verification' && !['off', 'optional', 'required'].includes(value)) {
      throw new HttpError(422, 'email_verification must be off, optional or required');
    }
    store.config[key] = value;
  }
  return { ...store.config };
}

export async function handleControl(store, req, res, url) {
  const method = (req.method ?? 'GET').toUpperCase();
  const path = url.pathname.replace(/\/+$/, '');
  if (!isLoopbackAddress(req.socket.remoteAddress) || !isLoopbackHost(req.headers.host)) {
    send(res, 403, { detail: 'control_api_loopback_only' });
    return;
  }
  if (method === 'GET' && path === '/__control/health') {
    send(res, 200, { ok: true });
    return;
  }
  if (req.headers['x-norvanta-control'] !== '1') {
    send(res, 403, { detail: 'control_header_required' });
    return;
  }
  try {
    const body = method === 'GET' || method === 'DELETE' ? {} : parseJsonBody(await readRawBody(req));
    const key = `${method} ${path}`;
    switch (key) {
      case 'POST /__control/reset':
        resetStore(store);
        return send(res, 204);
      case 'POST /__control/seed':
        return send(res, 200, await seed(store, body));
      case 'POST /__control/fail-next': {
        const rule = addFailRule(store, body);
        return send(res, 200, {
          method: rule.method,
          path: rule.path,
          status: rule.status,
          count: rule.remaining,
          delay_ms: rule.delayMs,
        });
      }
      case 'POST /__control/slow-next': {
        // The next matching request (or `count` of them) is served after `delay_ms`.
        const rule = addFailRule(store, { ...body, passes: true });
        return send(res, 200, { method: rule.method, path: rule.path, count: rule.remaining, delay_ms: rule.delayMs });
      }
      case 'DELETE /__control/fail-next':
        store.failRules = [];
        return send(res, 204);
      case 'POST /__control/config':
        return send(res, 200, configure(store, body));
      case 'POST /__control/clock': {
        if (Number.isFinite(body.offset_ms)) store.clockOffsetMs = body.offset_ms;
        if (Number.isFinite(body.advance_ms)) store.clockOffsetMs += body.advance_ms;
        return send(res, 200, { offset_ms: store.clockOffsetMs, now: nowIso(store) });
      }
      case 'GET /__control/outbox':
        return send(res, 200, { messages: store.outbox });
      case 'GET /__control/requests':
        return send(res, 200, { requests: store.requestLog });
      case 'DELETE /__control/requests':
        store.requestLog = [];
        return send(res, 204);
      case 'POST /__control/session': {
        const user = userOf(store, body.email ?? body.user_id);
        const token = createSession(store, user.id);
        return send(res, 200, { user: publicUser(user), cookie: { name: SESSION_COOKIE, value: token } });
      }
      // Answers once one of the person's pages has the live notification stream open (a page opens
      // it a moment after it starts), waiting up to `within` ms; 409 when none does. `since` (ms since
      // the epoch, such as the page's own time origin) leaves out streams opened before it: a page
      // left a moment ago may not have closed its stream yet.
      case 'POST /__control/listening': {
        const user = userOf(store, body.email ?? body.user_id);
        const within = Number(body.within ?? 0);
        const since = Number(body.since ?? 0);
        if (!Number.isFinite(within) || within < 0 || within > 120000)
          throw new HttpError(422, 'within must be 0 to 120000 ms');
        if (!Number.isFinite(since)) throw new HttpError(422, 'since must be a time in ms');
        if (!(await listening(store, user.id, within, since)))
          throw new HttpError(409, `no page of ${body.email ?? body.user_id} listened within ${within} ms`);
        return send(res, 204);
      }
      case 'POST /__control/notify': {
        const user = userOf(store, body.email ?? body.user_id);
        const n = notifyUser(store, user.id, {
          type: body.type ?? 'message',
          title: body.title ?? 'Notification',
          message: body.message ?? null,
          payload: body.payload ?? {},
        });
        return send(res, 200, { id: n.id });
      }
      case 'POST /__control/chat':
        store.chatScript = pickChatScript(body);
        return send(res, 200, store.chatScript);
      case 'POST /__control/third-party': {
        if (body.provider !== 'apple' && body.provider !== 'google')
          throw new HttpError(422, 'provider must be apple or google');
        store.thirdParty ??= {};
        if (typeof body.error === 'string') store.thirdParty[body.provider] = { error: body.error };
        else if (typeof body.email === 'string')
          store.thirdParty[body.provider] = { email: body.email, display_name: body.display_name };
        else delete store.thirdParty[body.provider];
        return send(res, 200, store.thirdParty[body.provider] ?? {});
      }
      case 'POST /__control/desktop-grant': {
        if (typeof body.grant !== 'string' || !body.grant) throw new HttpError(422, 'grant is required');
        return send(res, 200, { redeem_attempts: store.grantAttempts?.get(digest(body.grant)) ?? 0 });
      }
      case 'POST /__control/device-run': {
        const run = store.deviceRuns.get(body.run_id);
        if (!run) throw new HttpError(404, 'unknown run');
        const statuses = ['queued', 'running', 'approval_required', 'completed', 'failed', 'canceled', 'timed_out'];
        if (!statuses.includes(body.status)) throw new HttpError(422, 'unknown status');
        run.status = body.status;
        if (body.status === 'running') run.started_at = nowIso(store);
        if (['completed', 'failed', 'canceled', 'timed_out'].includes(body.status)) run.completed_at = nowIso(store);
        for (const key of ['stdout', 'stderr', 'error_message', 'response_payload'])
          if (body[key] !== undefined) run[key] = body[key];
        return send(res, 200, { id: run.id, status: run.status });
      }
      case 'POST /__control/uploads': {
        // The next ingest answers an unsettled job that settles after `ready_after_polls` job
        // reads, or never when it is null.
        const status = typeof body.status === 'string' && body.status.trim() ? body.status.trim() : 'processing';
        const after = body.ready_after_polls;
        if (after !== null && after !== undefined && !(Number.isInteger(after) && after >= 0))
          throw new HttpError(422, 'ready_after_polls must be a non-negative integer or null');
        store.uploadScript = { status, ready_after_polls: after ?? null };
        return send(res, 200, store.uploadScript);
      }
      case 'POST /__control/voice':
        store.voiceScript = typeof body.transcript === 'string' ? { transcript: body.transcript } : null;
        return send(res, 200, store.voiceScript ?? {});
      case 'POST /__control/system2': {
        const user = userOf(store, body.email ?? body.user_id);
        return send(res, 200, createSystem2Task(store, user.id, body));
      }
      default:
        return send(res, 404, { detail: 'not_found' });
    }
  } catch (err) {
    if (err instanceof HttpError) return send(res, err.status, { detail: err.detail });
    console.error(`norvanta-cloud: control ${method} ${path} failed: ${err?.stack ?? err}`);
    return send(res, 500, { detail: 'internal_error' });
  }
}
