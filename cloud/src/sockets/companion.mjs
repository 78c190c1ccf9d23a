// The companion live channel: the page initialises it with its session, then sends mode
// changes, frames, transcripts and notes; in the interactive mode every final transcript
// gets a streamed reply.
import { parseMessage } from './message.mjs';
import { appendCompanionEvent } from '../routes/companion.mjs';
import { chunkText } from '../store/chat.mjs';
import { newId } from '../store/store.mjs';

function send(ws, message) {
  if (ws.readyState === ws.OPEN) ws.send(JSON.stringify(message));
}

export function companionReply(text) {
  return `I heard: "${text.trim().slice(0, 200)}". Keep going, one small step at a time.`;
}

export function companionSocket({ ws, store, user }) {
  let session = null;
  send(ws, { event: 'ready' });
  ws.on('message', (data, isBinary) => {
    const msg = parseMessage(data, isBinary);
    if (!msg || typeof msg.type !== 'string') {
      send(ws, { event: 'error', detail: 'invalid_message' });
      return;
    }
    if (msg.type === 'session_init') {
      const found = store.companionSessions.get(msg.session_id);
      if (!found || found.user_id !== user.id) {
        ws.close(4403, 'session_not_allowed');
        return;
      }
      if (found.status !== 'active') {
        ws.close(4403, 'session_ended');
        return;
      }
      session = found;
      send(ws, { event: 'status', phase: 'session_ready', mode: session.mode });
      return;
    }
    if (!session) {
      send(ws, { event: 'error', detail: 'session_not_initialized' });
      return;
    }
    switch (msg.type) {
      case 'mode_change':
        if (msg.mode === 'interactive' || msg.mode === 'record_only') {
          session.mode = msg.mode;
          send(ws, { event: 'status', phase: 'mode_changed', mode: session.mode });
        } else send(ws, { event: 'error', detail: 'invalid_mode' });
        break;
      case 'camera_state':
        appendCompanionEvent(store, session, {
          event_type: 'status',
          source: 'camera',
          content: msg.enabled ? 'camera_on' : 'camera_off',
          payload_json: {},
        });
        break;
      case 'frame_sample': {
        const f = msg.frame ?? {};
        appendCompanionEvent(store, session, {
          event_type: 'frame_observation',
          source: 'camera',
          content: 'frame sampled',
          payload_json: {
            timestamp_ms: f.timestamp_ms ?? null,
            width: f.width ?? null,
            height: f.height ?? null,
            note: f.note ?? null,
          },
        });
        break;
      }
      case 'transcript_chunk': {
        const text = typeof msg.text === 'string' ? msg.text : '';
        if (msg.is_final !== true || text.trim() === '') break;
        appendCompanionEvent(store, session, {
          event_type: 'transcript',
          source: 'microphone',
          content: text,
          payload_json: {},
        });
        if (session.mode !== 'interactive') {
          send(ws, { event: 'note_delta', record_type: 'user_intent', title: 'User said', content: text, meta: {} });
          break;
        }
        const turnId = newId('cturn');
        const reply = companionReply(text);
        send(ws, { event: 'assistant_reply_started', turn_id: turnId });
        for (const content of chunkText(reply)) send(ws, { event: 'assistant_reply_chunk', turn_id: turnId, content });
        send(ws, { event: 'assistant_reply_final', turn_id: turnId, content: reply });
        appendCompanionEvent(store, session, {
          event_type: 'note',
          source: 'assistant',
          content: reply,
          payload_json: { turn_id: turnId },
        });
        break;
      }
      case 'speech_status':
        send(ws, { event: 'assistant_reply_interrupted' });
        break;
      case 'note':
        if (typeof msg.content === 'string' && msg.content.trim() !== '') {
          appendCompanionEvent(store, session, {
            event_type: 'note',
            source: 'user',
            content: msg.content,
            payload_json: { category: msg.category ?? null },
          });
        }
        break;
      default:
        send(ws, { event: 'error', detail: 'unsupported_message' });
    }
  });
}
