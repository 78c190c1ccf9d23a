// The three voice sockets, as deterministic stand-ins: voice activity detection groups every
// ten 100 ms chunks into one spoken segment, speech to text answers each segment with the
// scripted transcript, text to speech answers text with silence of a matching length.
import { parseMessage } from './message.mjs';

const SEGMENT_CHUNKS = 10;
export const DEFAULT_TRANSCRIPT = 'hello from the microphone';

function send(ws, message) {
  if (ws.readyState === ws.OPEN) ws.send(JSON.stringify(message));
}

export function vadSocket({ ws }) {
  let chunks = [];
  send(ws, { event: 'ready', config: { sample_rate: 16000, chunk_ms: 100, encoding: 'pcm16' } });
  ws.on('message', (data, isBinary) => {
    if (!isBinary) {
      const msg = parseMessage(data, false);
      if (msg?.type === 'reset') {
        chunks = [];
        send(ws, { event: 'reset' });
      } else send(ws, { event: 'error', error: 'unsupported_message' });
      return;
    }
    const chunk = Buffer.from(data);
    if (chunks.length === 0) send(ws, { event: 'speech_start' });
    chunks.push(chunk);
    send(ws, { event: 'speech_continue', chunk_size: chunk.length });
    if (chunks.length >= SEGMENT_CHUNKS) {
      const audio = Buffer.concat(chunks);
      chunks = [];
      send(ws, {
        event: 'speech_end',
        duration: SEGMENT_CHUNKS * 0.1,
        audio_length: audio.length,
        audio_data: audio.toString('base64'),
      });
    }
  });
}

export function sttSocket({ ws, store }) {
  send(ws, { type: 'ready', sample_rate: 16000, lang: 'en-US' });
  ws.on('message', (data, isBinary) => {
    if (!isBinary) {
      send(ws, { type: 'error', error: 'unsupported_message', status: 400 });
      return;
    }
    if (Buffer.from(data).length === 0) {
      send(ws, { type: 'error', error: 'empty_audio', status: 400 });
      return;
    }
    send(ws, {
      type: 'result',
      text: store.voiceScript?.transcript ?? DEFAULT_TRANSCRIPT,
      confidence: 0.95,
      processing_time: 0.01,
      is_final: true,
    });
  });
}

const TTS_RATE = 24000;

export function ttsSocket({ ws }) {
  const config = { sample_rate: TTS_RATE, encoding: 'pcm16', channels: 1 };
  send(ws, { type: 'initialized', config });
  ws.on('message', (data, isBinary) => {
    const msg = parseMessage(data, isBinary);
    if (!msg) {
      send(ws, { type: 'error', error: 'invalid_message' });
      return;
    }
    if (msg.type === 'text') {
      const text = typeof msg.data?.text === 'string' ? msg.data.text.trim() : '';
      if (text === '') {
        send(ws, { type: 'error', error: 'empty_text' });
        return;
      }
      // 60 ms of silence per character, at most 5 s.
      const samples = Math.min(TTS_RATE * 5, Math.round(TTS_RATE * 0.06 * text.length));
      send(ws, { type: 'audio_chunk', audio_data: Buffer.alloc(samples * 2).toString('base64') });
      send(ws, { type: 'audio_complete', audio_data: '' });
      send(ws, { type: 'synthesis_complete' });
    } else if (msg.type === 'control' && msg.data?.command === 'stop') {
      send(ws, { type: 'stopped' });
    } else if (msg.type === 'config') {
      send(ws, { type: 'config', config });
    } else {
      send(ws, { type: 'error', error: 'unsupported_message' });
    }
  });
}
