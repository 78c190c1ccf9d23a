// Errors that travel back to the caller as {"ok": false, "error": code}.
// A code is snake_case; a detail follows a ":" directly, without a blank. A detail may quote what a
// caller or a peer sent (an unknown id, a server's message): it is cut here, once, before anything
// masks, stores or sends it, so that the whole message stays within MAX_MESSAGE_CHARS and is never
// cut again (the history and the log keep it as it is). `secrets` are those the detail may hold:
// the cut keeps none of them in part.
import { cutText, MAX_MESSAGE_CHARS } from './text-bound.mjs';

export class RpcError extends Error {
  constructor(code, detail, { secrets } = {}) {
    const room = Math.max(0, MAX_MESSAGE_CHARS - code.length - 1);
    const text = detail === undefined || detail === null ? '' : cutText(String(detail), room, { secrets });
    super(text === '' ? code : `${code}:${text}`);
    this.code = code;
  }
}

export function fail(code, detail) {
  throw new RpcError(code, detail);
}
