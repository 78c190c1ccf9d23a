// Errors that travel back to the caller as {"ok": false, "error": code}.
// A code is snake_case; a detail follows a ":" directly, without a blank.
export class RpcError extends Error {
  constructor(code, detail) {
    super(detail === undefined || detail === null || detail === '' ? code : `${code}:${detail}`);
    this.code = code;
  }
}

export function fail(code, detail) {
  throw new RpcError(code, detail);
}

export function describeError(err) {
  if (!err) return 'unknown error';
  if (err.code && typeof err.code === 'string' && err.message && !err.message.startsWith(err.code)) {
    return `${err.code}: ${err.message}`;
  }
  return String(err.message || err);
}
