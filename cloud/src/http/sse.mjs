// Server-sent event framing. A frame is "id:", "event:" and "data:" lines ended by a blank
// line; ":" lines are comments (keep-alive).

export function frame({ id, event, data }) {
  let text = '';
  if (id !== undefined && id !== null) text += `id: ${id}\n`;
  if (event) text += `event: ${event}\n`;
  const payload = typeof data === 'string' ? data : JSON.stringify(data);
  for (const line of payload.split('\n')) text += `data: ${line}\n`;
  return `${text}\n`;
}

export function comment(text = '') {
  return `: ${text}\n\n`;
}

export const DONE_FRAME = 'data: [DONE]\n\n';

export function openEventStream(res) {
  res.writeHead(200, {
    'Content-Type': 'text/event-stream; charset=utf-8',
    'Cache-Control': 'no-cache, no-store',
    Connection: 'keep-alive',
    'X-Accel-Buffering': 'no',
  });
  res.flushHeaders?.();
}

// The events of a stored stream that come after `afterSeq` (all when it is null).
export function eventsAfter(events, afterSeq) {
  if (afterSeq === null || afterSeq === undefined) return events;
  return events.filter((e) => e.seq > afterSeq);
}
