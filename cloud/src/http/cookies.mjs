// Cookie parsing and Set-Cookie building.
//
// Session and CSRF cookies are sent cross-site from the app's own scheme, so they are
// written with `SameSite=None; Secure` (browsers accept Secure cookies from loopback
// over plain http).

export const SESSION_COOKIE = 'zolmet_session';
export const CSRF_COOKIE = 'zolmet_csrf';

export function parseCookies(header) {
  const out = {};
  if (typeof header !== 'string' || header === '') return out;
  for (const part of header.split(';')) {
    const item = part.trim();
    if (!item) continue;
    const eq = item.indexOf('=');
    if (eq <= 0) continue;
    const name = item.slice(0, eq).trim();
    if (name in out) continue; // first wins
    let value = item.slice(eq + 1).trim();
    try {
      value = decodeURIComponent(value);
    } catch {
      // keep the raw value
    }
    out[name] = value;
  }
  return out;
}

export function buildCookie(name, value, { httpOnly = true, maxAgeSeconds } = {}) {
  const parts = [`${name}=${encodeURIComponent(value)}`, 'Path=/'];
  if (maxAgeSeconds !== undefined) parts.push(`Max-Age=${maxAgeSeconds}`);
  if (httpOnly) parts.push('HttpOnly');
  parts.push('SameSite=None', 'Secure');
  return parts.join('; ');
}

export function clearCookie(name, { httpOnly = true } = {}) {
  return buildCookie(name, '', { httpOnly, maxAgeSeconds: 0 });
}
