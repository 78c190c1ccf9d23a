// Assistant chat and background agent tasks, with their event streams.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, HttpError, validationError, queryValidationError } from '../http/reply.mjs';
import { frame, comment, DONE_FRAME, openEventStream, eventsAfter } from '../http/sse.mjs';
import { chatOf, createTurn, settleTurn, turnView } from '../store/chat.mjs';
import { intQuery } from './tasks.mjs';

const MESSAGE_MAX = 20000;

function parseAfterSeq(query) {
  const raw = query.get('after_seq');
  if (raw === null || raw === '') return null;
  const n = Number(raw);
  if (!Number.isInteger(n) || n < 0)
    throw queryValidationError('after_seq', 'Expected a non-negative integer', 'int_parsing');
  return n;
}

function checkContext(context) {
  if (context === undefined || context === null) return undefined;
  if (typeof context !== 'object' || Array.isArray(context))
    throw validationError('context', 'Expected an object', 'dict_type');
  const clean = {};
  for (const [k, v] of Object.entries(context)) if (typeof v === 'string') clean[k] = v;
  return clean;
}

function checkMessage(body) {
  if (typeof body.message !== 'string' || body.message.trim() === '')
    throw validationError('message', 'Message must not be empty', 'string_too_short');
  if (body.message.length > MESSAGE_MAX)
    throw validationError('message', `At most ${MESSAGE_MAX} characters`, 'string_too_long');
  const attachments = body.attachments ?? [];
  if (!Array.isArray(attachments)) throw validationError('attachments', 'Expected a list', 'list_type');
  return { message: body.message, context: checkContext(body.context), attachments };
}

function newTurn(ctx) {
  const turn = createTurn(ctx.store, ctx.user.id, checkMessage(ctx.body));
  return json({
    turn_id: turn.id,
    assistant_message_id: turn.assistant_message_id,
    user_message_id: turn.user_message_id,
    status: 'queued',
  });
}

function sendNow(ctx) {
  const turn = createTurn(ctx.store, ctx.user.id, checkMessage(ctx.body));
  const chat = chatOf(ctx.store, ctx.user.id);
  const reply = chat.messages.find((m) => m.id === turn.assistant_message_id);
  return json({ turn_id: turn.id, message: reply, chat_id: chat.id });
}

function ownTurn(ctx) {
  const turn = ctx.store.turns.get(ctx.params.turn_id);
  if (!turn || turn.user_id !== ctx.user.id) throw new HttpError(404, 'turn_not_found');
  return turn;
}

function getTurn(ctx) {
  return json(turnView(ownTurn(ctx)));
}

function history(ctx) {
  const chat = chatOf(ctx.store, ctx.user.id);
  const limit = intQuery(ctx.query, 'limit', 50, 1, 200);
  const beforeId = ctx.query.get('before_id');
  let end = chat.messages.length;
  if (beforeId) {
    const index = chat.messages.findIndex((m) => m.id === beforeId);
    if (index < 0) throw queryValidationError('before_id', 'Unknown message', 'value_error');
    end = index;
  }
  const start = Math.max(0, end - limit);
  return json({ messages: chat.messages.slice(start, end), has_more: start > 0, chat_id: chat.id });
}

function clearHistory(ctx) {
  chatOf(ctx.store, ctx.user.id).messages = [];
  return noContent();
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Writes stored events after `after_seq` as frames, then "[DONE]" when the stream is complete;
// answers whether "[DONE]" went out. A script may cut a connection after some events, tear it
// down without a clean end, or stall whole connections, so that clients' resume logic can be
// exercised.
async function writeStoredEvents(ctx, { events, complete, script = {}, connection = 1 }) {
  const afterSeq = parseAfterSeq(ctx.query);
  const { res } = ctx;
  let closed = false;
  res.on('close', () => {
    closed = true;
  });
  openEventStream(res);
  res.write(comment('stream open'));
  const stalled = connection <= (script.stall_connections ?? 0);
  let pending = stalled ? [] : eventsAfter(events, afterSeq);
  const cut = Number.isInteger(script.cut_after) && script.cut_after > 0 ? script.cut_after : null;
  const truncated = cut !== null && pending.length > cut;
  if (truncated) pending = pending.slice(0, cut);
  const dropping =
    Number.isInteger(script.drop_after) &&
    connection <= (script.drop_connections ?? 0) &&
    pending.length > script.drop_after;
  if (dropping) pending = pending.slice(0, script.drop_after);
  for (const event of pending) {
    if (closed) return false;
    if (script.delay_ms) await sleep(script.delay_ms);
    const { attempt_id: _a, ...wire } = event;
    res.write(frame({ id: event.seq, data: wire }));
  }
  if (dropping) {
    // Give the written frames a moment to leave, then tear the connection down mid-stream.
    await sleep(50);
    res.socket?.destroy();
    return false;
  }
  const done = !closed && complete && !truncated && !stalled;
  if (done) res.write(DONE_FRAME);
  res.end();
  return done;
}

async function turnEventsStream(ctx) {
  const turn = ownTurn(ctx);
  const attempt = ctx.query.get('attempt_id');
  if (attempt !== null && attempt.trim() !== '' && attempt.trim() !== turn.attempt_id)
    throw new HttpError(404, 'attempt_not_found');
  parseAfterSeq(ctx.query);
  turn.connections += 1;
  const done = await writeStoredEvents(ctx, {
    events: turn.events,
    complete: true,
    script: turn.script,
    connection: turn.connections,
  });
  if (done) settleTurn(ctx.store, turn);
}

function ownSystem2(ctx) {
  const task = ctx.store.system2Tasks.get(ctx.params.task_id);
  if (!task || task.user_id !== ctx.user.id) throw new HttpError(404, 'task_not_found');
  return task;
}

function getSystem2(ctx) {
  const task = ownSystem2(ctx);
  const { user_id: _u, events: _e, variables, ...rest } = task;
  return json(ctx.query.get('include_variables') === 'true' ? { ...rest, variables } : rest);
}

async function system2EventsStream(ctx) {
  const task = ownSystem2(ctx);
  parseAfterSeq(ctx.query);
  await writeStoredEvents(ctx, { events: task.events, complete: task.status !== 'running' });
}

export function chatRoutes() {
  return [
    compileRoute('POST', '/chat/turns', newTurn),
    compileRoute('POST', '/chat', sendNow),
    compileRoute('GET', '/chat/turns/:turn_id', getTurn),
    compileRoute('GET', '/chat/turns/:turn_id/events', turnEventsStream, { stream: true }),
    compileRoute('GET', '/chat/history', history),
    compileRoute('DELETE', '/chat/history', clearHistory),
    compileRoute('GET', '/system2/tasks/:task_id', getSystem2),
    compileRoute('GET', '/system2/tasks/:task_id/events', system2EventsStream, { stream: true }),
  ];
}
