// Assistant chat: one history per account, turns that run "in the background" and leave a
// numbered list of events behind, read through the turn's event stream.
import { newId, nowIso } from './store.mjs';

export function chatOf(store, userId) {
  let chat = store.chat.get(userId);
  if (!chat) {
    chat = { id: newId('chat'), user_id: userId, messages: [] };
    store.chat.set(userId, chat);
  }
  return chat;
}

// The reply the stand-in assistant gives: deterministic, so tests can assert on it.
export function assistantReply(message, context) {
  const text = message.trim();
  const about = context?.task_title ? ` about "${context.task_title}"` : '';
  return `Here is a small next step${about}: start with "${text.slice(0, 200)}" for five minutes, then check in with me.`;
}

// Splits a reply into chunks of about `size` characters at blanks.
export function chunkText(text, size = 24) {
  const chunks = [];
  let current = '';
  for (const word of text.split(/(?<= )/)) {
    if (current.length + word.length > size && current !== '') {
      chunks.push(current);
      current = '';
    }
    current += word;
  }
  if (current !== '') chunks.push(current);
  return chunks;
}

// Builds the event list of one turn: meta, status, chunks, final.
export function turnEvents(turn, answer) {
  const trace = `trace_${turn.id.slice(-8)}`;
  const base = [
    {
      type: 'meta',
      data: { turn_id: turn.id, assistant_message_id: turn.assistant_message_id },
      routing_info: { route: 'local' },
    },
    { type: 'task_running', data: {} },
    { type: 'status', data: { phase: 'building_context' } },
    { type: 'status', data: { phase: 'response' } },
    ...chunkText(answer).map((content, i) => ({ type: 'chunk', data: { content, chunk_index: i } })),
    { type: 'final', data: { answer } },
  ];
  return base.map((e, i) => ({ ...e, seq: i + 1, trace_id: trace, attempt_id: turn.attempt_id }));
}

export function createTurn(store, userId, { message, context, attachments }) {
  const chat = chatOf(store, userId);
  const at = nowIso(store);
  const turn = {
    id: newId('turn'),
    user_id: userId,
    attempt_id: newId('att'),
    status: 'completed',
    anchor_task_id: context?.task_id ?? null,
    user_message_id: newId('msg'),
    assistant_message_id: newId('msg'),
    created_at: at,
    script: { ...(store.chatScript ?? {}) },
    connections: 0,
  };
  store.chatScript = null;
  const answer = turn.script.reply ?? assistantReply(message, context);
  turn.answer = answer;
  turn.events = turnEvents(turn, answer);
  if (turn.script.error) {
    turn.events.splice(turn.events.length - 1, 1, {
      type: 'error',
      data: { message: turn.script.error },
      seq: turn.events.length,
      trace_id: turn.events[0].trace_id,
      attempt_id: turn.attempt_id,
    });
    turn.status = 'failed';
  }
  chat.messages.push({
    id: turn.user_message_id,
    role: 'user',
    content: message,
    turn_id: turn.id,
    delivery_status: 'completed',
    created_at: at,
    updated_at: at,
    finalized_at: at,
    context: context ?? undefined,
    attachments: attachments ?? [],
    artifacts: [],
  });
  const reply = {
    id: turn.assistant_message_id,
    role: 'assistant',
    content: '',
    turn_id: turn.id,
    delivery_status: 'streaming',
    created_at: at,
    updated_at: at,
    finalized_at: null,
    attachments: [],
    artifacts: [],
  };
  chat.messages.push(reply);
  store.turns.set(turn.id, turn);
  if (!turn.script.pending) settleTurn(store, turn);
  else turn.status = 'running';
  return turn;
}

// Writes the turn's outcome into its reply in the history.
export function settleTurn(store, turn) {
  if (turn.settled) return;
  turn.settled = true;
  const failed = Boolean(turn.script.error);
  turn.status = failed ? 'failed' : 'completed';
  const reply = chatOf(store, turn.user_id).messages.find((m) => m.id === turn.assistant_message_id);
  if (!reply) return;
  const at = nowIso(store);
  reply.content = failed ? '' : turn.answer;
  reply.delivery_status = failed ? 'failed' : 'completed';
  reply.updated_at = at;
  reply.finalized_at = at;
}

export function turnView(turn) {
  return {
    turn_id: turn.id,
    status: turn.status,
    anchor_task_id: turn.anchor_task_id,
    current_execution_kind: null,
    current_execution_id: null,
    attempt_id: turn.attempt_id,
    user_message_id: turn.user_message_id,
    assistant_message_id: turn.assistant_message_id,
  };
}
