// Accounts: register, sign-in, sign-out, the session probe, CSRF bootstrap, and the mailed
// password-reset and e-mail verification flows.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, fail, validationError } from '../http/reply.mjs';
import { buildCookie, clearCookie, SESSION_COOKIE } from '../http/cookies.mjs';
import { hashPassword, verifyPassword, passwordRuleError } from '../security/passwords.mjs';
import { now } from '../store/store.mjs';
import {
  findUserByEmail,
  createUser,
  publicUser,
  createSession,
  deleteSession,
  deleteSessionsOfUser,
  issueMailToken,
  checkMailToken,
} from '../store/users.mjs';
import { defaultPreferences, APP_LOCALES } from '../store/preferences.mjs';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const DISPLAY_NAME_MAX = 100;

// A hash of a throw-away password, so an unknown account takes as long as a wrong password.
let dummyHash = null;
async function dummyVerify(password) {
  dummyHash ??= await hashPassword('not-a-real-password-0');
  await verifyPassword(password, dummyHash);
}

export function sessionCookie(store, token) {
  return buildCookie(SESSION_COOKIE, token, { maxAgeSeconds: store.config.session_days * 24 * 3600 });
}

function requestLocale(headers) {
  const value = headers['x-zolmet-ui-locale'];
  return APP_LOCALES.includes(value) ? value : 'en-US';
}

function requireEmail(value, field = 'email') {
  if (typeof value !== 'string' || !EMAIL.test(value.trim()) || value.length > 254) {
    throw validationError(field, 'A valid e-mail address is required', 'value_error');
  }
  return value.trim();
}

async function register(ctx) {
  const { store, body } = ctx;
  const email = requireEmail(body.email);
  if (typeof body.password !== 'string') throw validationError('password', 'A password is required', 'missing');
  let displayName = typeof body.display_name === 'string' ? body.display_name.trim() : '';
  if (displayName.length > DISPLAY_NAME_MAX)
    throw validationError('display_name', `At most ${DISPLAY_NAME_MAX} characters`, 'string_too_long');
  if (displayName === '') displayName = email.split('@')[0];

  const invite = typeof body.invite_code === 'string' ? body.invite_code.trim() : '';
  if (store.config.invite_required && invite === '') return fail(400, 'invite_required');
  if (invite !== '' && store.config.invite_codes.length > 0 && !store.config.invite_codes.includes(invite)) {
    return fail(400, 'invalid_invite_code');
  }
  const rule = passwordRuleError(body.password);
  if (rule) return fail(400, rule);
  if (findUserByEmail(store, email)) return fail(409, 'email_already_exists');

  const mode = store.config.email_verification;
  const user = createUser(store, {
    email,
    passwordHash: await hashPassword(body.password),
    displayName,
    emailVerified: mode === 'off',
  });
  // Another registration for the same address may have finished while hashing.
  const winner = findUserByEmail(store, email);
  if (winner !== user) {
    store.users.delete(user.id);
    return fail(409, 'email_already_exists');
  }
  store.preferences.set(user.id, defaultPreferences(user.id, requestLocale(ctx.headers)));

  const sent = mode !== 'off';
  if (sent) issueMailToken(store, user, 'verify_email');
  if (mode === 'required') {
    return json({ user: null, email_verification_sent: true, email_verification_required: true }, 201);
  }
  // Whoever was signed in on this browser before is signed out by the new account.
  if (ctx.sessionToken) deleteSession(store, ctx.sessionToken);
  const token = createSession(store, user.id);
  return {
    status: 201,
    body: { user: publicUser(user), email_verification_sent: sent, email_verification_required: false },
    cookies: [sessionCookie(store, token)],
  };
}

async function login(ctx) {
  const { store, body } = ctx;
  const identifier = typeof body.identifier === 'string' ? body.identifier : body.email;
  if (typeof identifier !== 'string' || identifier.trim() === '')
    throw validationError('identifier', 'An e-mail address is required', 'missing');
  if (typeof body.password !== 'string' || body.password === '')
    throw validationError('password', 'A password is required', 'missing');

  const user = findUserByEmail(store, identifier);
  if (!user) {
    await dummyVerify(body.password);
    return fail(401, 'invalid_credentials');
  }
  if (user.locked_until > now(store)) return fail(403, 'account_locked');
  if (!(await verifyPassword(body.password, user.password_hash))) {
    user.failed_logins += 1;
    if (user.failed_logins >= store.config.lockout_threshold) {
      user.failed_logins = 0;
      user.locked_until = now(store) + store.config.lockout_minutes * 60 * 1000;
      return fail(403, 'account_locked');
    }
    return fail(401, 'invalid_credentials');
  }
  user.failed_logins = 0;
  user.locked_until = 0;
  if (!user.email_verified && store.config.email_verification === 'required') return fail(403, 'user_not_active');

  // A fresh session id on every sign-in; the old one (if any) ends.
  if (ctx.sessionToken) deleteSession(store, ctx.sessionToken);
  const token = createSession(store, user.id);
  return { status: 200, body: { user: publicUser(user) }, cookies: [sessionCookie(store, token)] };
}

function logout(ctx) {
  if (ctx.sessionToken) deleteSession(ctx.store, ctx.sessionToken);
  return { status: 204, cookies: [clearCookie(SESSION_COOKIE)] };
}

function me(ctx) {
  return json(publicUser(ctx.user));
}

function csrf(ctx) {
  return json({ csrf_token: ctx.csrfToken });
}

function forgotPassword(ctx) {
  const { store, body } = ctx;
  const email = requireEmail(body.email);
  const user = findUserByEmail(store, email);
  // The reply is the same whether or not the address has an account.
  if (user) issueMailToken(store, user, 'reset_password');
  return noContent();
}

function resendVerification(ctx) {
  const { store, body } = ctx;
  const user = ctx.user ?? (typeof body.email === 'string' ? findUserByEmail(store, body.email) : null);
  if (user && !user.email_verified) issueMailToken(store, user, 'verify_email');
  return noContent();
}

function tokenFailure(error) {
  return fail(400, error);
}

function validateResetToken(ctx) {
  const found = checkMailToken(ctx.store, ctx.body.token, 'reset_password');
  if (found.error) return tokenFailure(found.error);
  return json({ ok: true, email: found.user.email });
}

async function resetPassword(ctx) {
  const { store, body } = ctx;
  const found = checkMailToken(store, body.token, 'reset_password');
  if (found.error) return tokenFailure(found.error);
  const rule = passwordRuleError(body.new_password);
  if (rule) return fail(400, rule);
  const hash = await hashPassword(body.new_password);
  // Re-check: the token may have been used while hashing.
  const again = checkMailToken(store, body.token, 'reset_password');
  if (again.error) return tokenFailure(again.error);
  again.record.used_at = now(store);
  const user = again.user;
  user.password_hash = hash;
  user.failed_logins = 0;
  user.locked_until = 0;
  // Whoever held a session with the old password is signed out everywhere.
  deleteSessionsOfUser(store, user.id);
  // Receiving the mail proves the address.
  user.email_verified = true;
  return json({ ok: true });
}

function verifyEmail(ctx) {
  const { store, body } = ctx;
  const found = checkMailToken(store, body.token, 'verify_email');
  if (found.error) return tokenFailure(found.error);
  found.record.used_at = now(store);
  found.user.email_verified = true;
  return json({ ok: true, email: found.user.email });
}

function phoneUnavailable() {
  return fail(400, 'phone_auth_not_available');
}

export function authRoutes() {
  const open = { auth: false };
  return [
    compileRoute('POST', '/auth/register', register, open),
    compileRoute('POST', '/auth/login', login, open),
    compileRoute('POST', '/auth/logout', logout, open),
    compileRoute('GET', '/auth/me', me),
    compileRoute('GET', '/auth/csrf', csrf, open),
    compileRoute('POST', '/auth/forgot-password', forgotPassword, open),
    compileRoute('POST', '/auth/resend-verification', resendVerification, open),
    compileRoute('POST', '/auth/validate-reset-token', validateResetToken, open),
    compileRoute('POST', '/auth/reset-password', resetPassword, open),
    compileRoute('POST', '/auth/verify-email', verifyEmail, open),
    ...['login', 'auth', 'register'].flatMap((flow) => [
      compileRoute('POST', `/auth/phone/${flow}/request-code`, phoneUnavailable, open),
      compileRoute('POST', `/auth/phone/${flow}/verify`, phoneUnavailable, open),
    ]),
  ];
}
