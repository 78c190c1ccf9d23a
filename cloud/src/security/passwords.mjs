// Password hashing with scrypt. Stored form: "scrypt$N$r$p$salt$hash" (base64url parts).
import { scrypt, randomBytes, timingSafeEqual } from 'node:crypto';

const N = 16384;
const R = 8;
const P = 1;
const KEY_LEN = 32;

function derive(password, salt, n, r, p) {
  return new Promise((resolve, reject) => {
    scrypt(password, salt, KEY_LEN, { N: n, r, p, maxmem: 64 * 1024 * 1024 }, (err, key) =>
      err ? reject(err) : resolve(key),
    );
  });
}

export async function hashPassword(password) {
  const salt = randomBytes(16);
  const key = await derive(String(password), salt, N, R, P);
  return ['scrypt', N, R, P, salt.toString('base64url'), key.toString('base64url')].join('$');
}

export async function verifyPassword(password, stored) {
  if (typeof stored !== 'string') return false;
  const parts = stored.split('$');
  if (parts.length !== 6 || parts[0] !== 'scrypt') return false;
  const [, n, r, p, saltText, hashText] = parts;
  const expected = Buffer.from(hashText, 'base64url');
  const key = await derive(String(password), Buffer.from(saltText, 'base64url'), Number(n), Number(r), Number(p));
  return key.length === expected.length && timingSafeEqual(key, expected);
}

// Password rule shared by registration and reset: at least 8 characters, one ASCII letter,
// one ASCII digit, checked in this order. Returns the error code or null.
export function passwordRuleError(password) {
  if (typeof password !== 'string' || password.length < 8) return 'password_too_short';
  if (!/[A-Za-z]/.test(password)) return 'password_missing_letter';
  if (!/[0-9]/.test(password)) return 'password_missing_digit';
  return null;
}
