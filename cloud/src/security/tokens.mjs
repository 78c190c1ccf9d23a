// Random opaque tokens and their digests (the store keeps only digests of bearer secrets).
import { randomBytes, createHash, createHmac, timingSafeEqual } from 'node:crypto';

export function newToken(bytes = 32) {
  return randomBytes(bytes).toString('base64url');
}

export function digest(token) {
  return createHash('sha256').update(String(token)).digest('base64url');
}

// CSRF tokens are "<random>.<hmac(random)>", so a token the service did not issue is
// refused even when cookie and header agree.
export function issueCsrfToken(secret) {
  const nonce = newToken(18);
  const mac = createHmac('sha256', secret).update(nonce).digest('base64url');
  return `${nonce}.${mac}`;
}

export function isIssuedCsrfToken(secret, token) {
  if (typeof token !== 'string') return false;
  const dot = token.indexOf('.');
  if (dot <= 0 || dot !== token.lastIndexOf('.')) return false;
  const nonce = token.slice(0, dot);
  const mac = Buffer.from(token.slice(dot + 1));
  const expected = Buffer.from(createHmac('sha256', secret).update(nonce).digest('base64url'));
  return mac.length === expected.length && timingSafeEqual(mac, expected);
}

export function sameToken(a, b) {
  if (typeof a !== 'string' || typeof b !== 'string') return false;
  const x = Buffer.from(a);
  const y = Buffer.from(b);
  return x.length === y.length && timingSafeEqual(x, y);
}
