// Companion mode sessions: start, resume, mode changes, stored events, summaries, links to
// chat messages, and the end of a session.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, HttpError, validationError, queryValidationError } from '../http/reply.mjs';
import { newId, nowIso } from '../store/store.mjs';
import { chatOf } from '../store/chat.mjs';

const MODES = ['interactive', 'record_only'];
const EVENT_TYPES = ['note', 'status', 'transcript', 'frame_observation', 'mode_change', 'user_message'];
const SOURCES = ['system', 'microphone', 'camera', 'user', 'assistant'];

export function sessionView(s) {
  return {
    id: s.id,
    mode: s.mode,
    source_page: s.source_page,
    related_task_id: s.related_task_id ?? undefined,
    status: s.status,
    started_at: s.started_at,
    ended_at: s.ended_at,
  };
}

export function ownCompanionSession(store, userId, id) {
  const s = store.companionSessions.get(id);
  if (!s || s.user_id !== userId) throw new HttpError(404, 'session_not_found');
  return s;
}

export function appendCompanionEvent(store, session, { event_type, source, content, payload_json }) {
  const event = {
    id: newId('cev'),
    event_type,
    source,
    content,
    payload_json: payload_json ?? {},
    created_at: nowIso(store),
  };
  session.events.push(event);
  if (event_type === 'frame_observation') session.frame_count += 1;
  return event;
}

function start(ctx) {
  const { body, store, user } = ctx;
  const mode = body.mode ?? 'interactive';
  if (!MODES.includes(mode)) throw validationError('mode', 'Expected interactive or record_only', 'enum');
  const sourcePage = body.source_page ?? 'standalone';
  if (typeof sourcePage !== 'string') throw validationError('source_page', 'Expected a text', 'string_type');
  if (body.related_task_id !== undefined && body.related_task_id !== null && typeof body.related_task_id !== 'string') {
    throw validationError('related_task_id', 'Expected a text', 'string_type');
  }
  // One active session per account: starting a new one ends the previous.
  for (const s of store.companionSessions.values()) {
    if (s.user_id === user.id && s.status === 'active') {
      s.status = 'ended';
      s.ended_at = nowIso(store);
    }
  }
  const session = {
    id: newId('cmp'),
    user_id: user.id,
    mode,
    source_page: sourcePage,
    related_task_id: body.related_task_id ?? null,
    status: 'active',
    started_at: nowIso(store),
    ended_at: null,
    events: [],
    summaries: [],
    message_links: [],
    frame_count: 0,
  };
  store.companionSessions.set(session.id, session);
  return json(sessionView(session), 201);
}

function active(ctx) {
  const found = [...ctx.store.companionSessions.values()]
    .reverse()
    .find((s) => s.user_id === ctx.user.id && s.status === 'active');
  return json(found ? sessionView(found) : null);
}

function update(ctx) {
  const s = ownCompanionSession(ctx.store, ctx.user.id, ctx.params.id);
  if ('mode' in ctx.body) {
    if (!MODES.includes(ctx.body.mode)) throw validationError('mode', 'Expected interactive or record_only', 'enum');
    s.mode = ctx.body.mode;
  }
  return json(sessionView(s));
}

function end(ctx) {
  const { store, body } = ctx;
  const s = ownCompanionSession(store, ctx.user.id, ctx.params.id);
  if (s.status === 'ended') return json(sessionView(s));
  if (typeof body.summary_content === 'string' && body.summary_content.trim() !== '') {
    s.summaries.push({
      summary_type: 'final',
      content: body.summary_content,
      payload_json: body.summary_payload_json ?? {},
      created_at: nowIso(store),
    });
  }
  s.status = 'ended';
  s.ended_at = nowIso(store);
  return json(sessionView(s));
}

function addEvent(ctx) {
  const { body } = ctx;
  const s = ownCompanionSession(ctx.store, ctx.user.id, ctx.params.id);
  if (!EVENT_TYPES.includes(body.event_type))
    throw validationError('event_type', `Expected one of: ${EVENT_TYPES.join(', ')}`, 'enum');
  if (!SOURCES.includes(body.source)) throw validationError('source', `Expected one of: ${SOURCES.join(', ')}`, 'enum');
  if (typeof body.content !== 'string') throw validationError('content', 'Expected a text', 'string_type');
  if (
    body.payload_json !== undefined &&
    (typeof body.payload_json !== 'object' || body.payload_json === null || Array.isArray(body.payload_json))
  ) {
    throw validationError('payload_json', 'Expected an object', 'dict_type');
  }
  return json(appendCompanionEvent(ctx.store, s, body), 201);
}

function addSummary(ctx) {
  const s = ownCompanionSession(ctx.store, ctx.user.id, ctx.params.id);
  const type = ctx.body.summary_type ?? 'running';
  if (type !== 'running' && type !== 'final')
    throw validationError('summary_type', 'Expected running or final', 'enum');
  if (typeof ctx.body.content !== 'string') throw validationError('content', 'Expected a text', 'string_type');
  const summary = { summary_type: type, content: ctx.body.content, created_at: nowIso(ctx.store) };
  s.summaries.push(summary);
  return json(summary, 201);
}

function linkView(store, userId, link) {
  const message = chatOf(store, userId).messages.find((m) => m.id === link.chat_message_id) ?? null;
  return { ...link, message };
}

function linkMessage(ctx) {
  const { store, user, body } = ctx;
  const s = ownCompanionSession(store, user.id, ctx.params.id);
  if (typeof body.chat_message_id !== 'string')
    throw validationError('chat_message_id', 'Expected a message id', 'string_type');
  const relation = body.relation_type ?? 'context';
  if (relation !== 'context' && relation !== 'followup')
    throw validationError('relation_type', 'Expected context or followup', 'enum');
  if (!chatOf(store, user.id).messages.some((m) => m.id === body.chat_message_id))
    throw new HttpError(404, 'message_not_found');
  const link = {
    link_id: newId('lnk'),
    chat_message_id: body.chat_message_id,
    platform_message_id: null,
    relation_type: relation,
    linked_at: nowIso(store),
    is_resolved: false,
  };
  s.message_links.push(link);
  return json(linkView(store, user.id, link), 201);
}

// Limits and cursors of the session queries: a cursor is the index to continue from.
function page(list, query, limitKey, cursorKey, includeAll) {
  const raw = query.get(limitKey);
  let limit = includeAll ? list.length : 50;
  if (raw !== null && raw !== '') {
    limit = Number(raw);
    if (!Number.isInteger(limit) || limit < 0)
      throw queryValidationError(limitKey, 'Expected a non-negative integer', 'int_parsing');
  }
  const cursorText = query.get(cursorKey);
  const startAt = cursorText ? Number(cursorText) : 0;
  if (!Number.isInteger(startAt) || startAt < 0) throw queryValidationError(cursorKey, 'Invalid cursor', 'value_error');
  const items = list.slice(startAt, startAt + limit);
  const next = startAt + items.length;
  return { items, hasMore: next < list.length, cursor: next < list.length ? String(next) : null };
}

function sessionBundle(ctx) {
  const { store, user, query } = ctx;
  const s = ownCompanionSession(store, user.id, ctx.params.id);
  const all = query.get('include_all') === 'true';
  const events = page(s.events, query, 'event_limit', 'event_cursor', all);
  const summaries = page(s.summaries, query, 'summary_limit', 'summary_cursor', all);
  const links = page(s.message_links, query, 'message_link_limit', 'message_link_cursor', all);
  const linked = links.items.map((l) => linkView(store, user.id, l));
  return {
    session: sessionView(s),
    events: events.items,
    summaries: summaries.items,
    message_links: linked,
    linked_messages: linked,
    stats: { total_frame_count: s.frame_count, event_count: s.events.length, summary_count: s.summaries.length },
    window: {
      event_has_more: events.hasMore,
      summary_has_more: summaries.hasMore,
      message_link_has_more: links.hasMore,
      event_cursor: events.cursor,
      summary_cursor: summaries.cursor,
      message_link_cursor: links.cursor,
    },
  };
}

export function companionRoutes() {
  return [
    compileRoute('POST', '/companion/sessions', start),
    compileRoute('GET', '/companion/sessions/active', active),
    compileRoute('GET', '/companion/sessions/:id', (ctx) => json(sessionBundle(ctx))),
    compileRoute('PATCH', '/companion/sessions/:id', update),
    compileRoute('POST', '/companion/sessions/:id/end', end),
    compileRoute('POST', '/companion/sessions/:id/events', addEvent),
    compileRoute('POST', '/companion/sessions/:id/summaries', addSummary),
    compileRoute('POST', '/companion/sessions/:id/message-links', linkMessage),
    compileRoute('GET', '/companion/sessions/:id/linked-messages', (ctx) => json(sessionBundle(ctx))),
    compileRoute('GET', '/companion/sessions/:id/history', (ctx) => json(sessionBundle(ctx))),
  ];
}
