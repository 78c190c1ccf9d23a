// Which browser origins may call the service with credentials.
//
// The app's own scheme and any loopback http origin (browser tests run a static server on
// a random port) are allowed; more can be added with NORVANTA_CLOUD_ALLOWED_ORIGINS
// (comma separated, exact origins).

export const APP_ORIGIN = 'norvanta-app://localhost';

const LOOPBACK_ORIGIN = /^http:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d{1,5})?$/;

export function parseExtraOrigins(text) {
  if (typeof text !== 'string') return [];
  return text
    .split(',')
    .map((s) => s.trim())
    .filter(Boolean);
}

export function isAllowedOrigin(origin, extra = []) {
  if (typeof origin !== 'string' || origin === '') return false;
  if (origin === APP_ORIGIN) return true;
  if (LOOPBACK_ORIGIN.test(origin)) return true;
  return extra.includes(origin);
}

// The Host header of a request that really targets this loopback service (guards the
// control API against DNS rebinding).
export function isLoopbackHost(host) {
  if (typeof host !== 'string') return false;
  return /^(127\.0\.0\.1|localhost|\[::1\])(:\d{1,5})?$/i.test(host);
}

export function isLoopbackAddress(address) {
  if (typeof address !== 'string') return false;
  return address === '127.0.0.1' || address === '::1' || address === '::ffff:127.0.0.1' || address.startsWith('127.');
}
