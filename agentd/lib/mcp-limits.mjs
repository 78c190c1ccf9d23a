// Bounds on what one MCP server may send, so a faulty or hostile server fails alone and cheaply:
// the size and nesting of one message, the tools and pages of its tool list, and the requests it
// may put to this client. A server past a bound fails with `mcp_server_failed:<which bound>`.
export const MAX_MESSAGE_BYTES = 16 * 1024 * 1024;
// A whole event stream (every message of one answer together).
export const MAX_STREAM_BYTES = 64 * 1024 * 1024;
export const MAX_JSON_DEPTH = 100;
export const MAX_TOOLS = 2000;
export const MAX_TOOL_PAGES = 100;
export const MAX_TOOL_LIST_BYTES = 32 * 1024 * 1024;
// Requests from the server: at most this many waiting for or being answered at once, answers sent
// at most ANSWERS_IN_FLIGHT at a time, and new requests accepted at SERVER_REQUESTS_PER_SECOND
// beyond the first SERVER_REQUEST_BURST.
export const SERVER_REQUEST_BURST = 32;
export const SERVER_REQUESTS_PER_SECOND = 16;
export const ANSWERS_IN_FLIGHT = 4;

// The deepest nesting of arrays and objects in a JSON text, counted without parsing it; counting
// stops once `limit` is passed (the result is then limit + 1).
export function jsonDepth(text, limit = Infinity) {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i += 1;
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) {
      inString = true;
    } else if (c === 0x5b || c === 0x7b) {
      depth += 1;
      if (depth > deepest) {
        deepest = depth;
        if (deepest > limit) return deepest;
      }
    } else if (c === 0x5d || c === 0x7d) {
      depth -= 1;
    }
  }
  return deepest;
}

// A token bucket: `take()` is false once more than `burst` were taken faster than `perSecond` come back.
export class RateBound {
  constructor(burst, perSecond, now = () => Date.now()) {
    this.burst = burst;
    this.perSecond = perSecond;
    this.now = now;
    this.tokens = burst;
    this.at = now();
  }

  take() {
    const t = this.now();
    this.tokens = Math.min(this.burst, this.tokens + ((t - this.at) / 1000) * this.perSecond);
    this.at = t;
    if (this.tokens < 1) return false;
    this.tokens -= 1;
    return true;
  }
}
