// Errors that travel back to the caller as {"ok": false, "error": code}.
// A code is snake_case; a detail follows a ":" directly, without a blank. A detail may quote what a
// caller or a peer sent (an unknown id, a server's message): it is cut to MAX_MESSAGE_CHARS here,
// before anything masks, stores or sends it.
import { cutText, MAX_MESSAGE_CHARS } from './text-bound.mjs';

export class RpcError extends Error {
  constructor(code, detail) {
    const text = detail === undefined || detail === null ? '' : cutText(String(detail), MAX_MESSAGE_CHARS);
    super(text === '' ? code : `${code}:${text}`);
    this.code = code;
  }
}

export function fail(code, detail) {
  throw new RpcError(code, detail);
}
