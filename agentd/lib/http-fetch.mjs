// Requests that carry a login (configured headers, a session, a token). Redirects are followed by
// hand: one within the origin the login was given for keeps the request as it is; one to another
// origin is refused, so no header or session id ever reaches a party it was not meant for.
export const MAX_REDIRECTS = 5;
const REDIRECT_STATUSES = new Set([301, 302, 303, 307, 308]);

export class RedirectRefused extends Error {
  constructor(reason) {
    super(reason);
    this.reason = reason;
  }
}

export async function fetchWithinOrigin(url, init = {}) {
  let current = new URL(url);
  const origin = current.origin;
  let method = (init.method || 'GET').toUpperCase();
  let body = init.body;
  for (let hop = 0; ; hop += 1) {
    const res = await fetch(current, { ...init, method, body, redirect: 'manual' });
    if (!REDIRECT_STATUSES.has(res.status)) return res;
    const location = res.headers.get('location');
    if (location === null) return res;
    await res.body?.cancel().catch(() => {});
    let next;
    try {
      next = new URL(location, current);
    } catch {
      throw new RedirectRefused('redirected to an invalid address');
    }
    if (next.origin !== origin) throw new RedirectRefused(`redirected to another origin (${next.origin})`);
    if (hop >= MAX_REDIRECTS) throw new RedirectRefused(`redirected more than ${MAX_REDIRECTS} times`);
    // 303 (and 301/302 after a POST) continue as GET without a body, as browsers do.
    if (res.status === 303 || ((res.status === 301 || res.status === 302) && method === 'POST')) {
      if (method !== 'HEAD') method = 'GET';
      body = undefined;
    }
    current = next;
  }
}

// Reads a body chunk by chunk, at most `limit` bytes, and hands each chunk to `onChunk` (returning
// false stops the reading). Past the bound it throws `tooLarge()`. The body is released either way.
export async function readLimited(body, limit, onChunk, tooLarge) {
  const reader = body.getReader();
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      size += value.length;
      if (size > limit) throw tooLarge();
      if (onChunk(value) === false) return;
    }
  } finally {
    await reader.cancel().catch(() => {});
  }
}
