// Apple and Google sign-in as a development stand-in. No provider is contacted: a test (or the
// developer) names the identity each provider signs in through the control API
// (POST /__control/third-party). The desktop flow follows the real protocol: the start
// remembers the flow's code challenge and hands a one-time grant to the app's callback URL;
// the grant is redeemed only with the verifier whose SHA-256 matches that challenge.
import { createHash } from 'node:crypto';
import { compileRoute } from '../http/router.mjs';
import { json, fail, validationError } from '../http/reply.mjs';
import { isAllowedOrigin } from '../http/origins.mjs';
import { hashPassword } from '../security/passwords.mjs';
import { newToken, digest, sameToken } from '../security/tokens.mjs';
import { now } from '../store/store.mjs';
import { findUserByEmail, createUser, createSession, publicUser } from '../store/users.mjs';
import { defaultPreferences } from '../store/preferences.mjs';
import { sessionCookie } from './auth.mjs';

export const DESKTOP_CALLBACK = 'norvanta://auth/desktop/callback';
const PROVIDERS = ['apple', 'google'];
const GRANT_TTL_MS = 5 * 60 * 1000;

// A return path is safe when it stays on the app: it begins with one "/", and holds no "\"
// and no control character.
export function safePath(value) {
  if (typeof value !== 'string' || !value.startsWith('/') || value.startsWith('//')) return null;
  if (/[\\\u0000-\u001f\u007f]/.test(value)) return null;
  return value;
}

export function challengeOf(verifier) {
  return createHash('sha256').update(String(verifier), 'utf8').digest('base64url');
}

async function identityUser(store, provider) {
  const identity = store.thirdParty?.[provider];
  if (!identity || identity.error) return { error: identity?.error ?? 'provider_not_configured' };
  let user = findUserByEmail(store, identity.email);
  if (!user) {
    // Accounts made through a provider have no usable password.
    user = createUser(store, {
      email: identity.email,
      passwordHash: await hashPassword(newToken()),
      displayName: identity.display_name ?? identity.email.split('@')[0],
      emailVerified: true,
    });
    store.preferences.set(user.id, defaultPreferences(user.id));
  }
  return { user };
}

function redirect(location, cookies = []) {
  return { status: 302, headers: { Location: location, 'Cache-Control': 'no-store' }, cookies };
}

function callbackUrl(params) {
  const query = new URLSearchParams(params);
  return `${DESKTOP_CALLBACK}?${query.toString()}`;
}

function desktopStart(provider) {
  return async (ctx) => {
    const { store, query } = ctx;
    const flowId = (query.get('desktop_flow_id') ?? '').trim();
    const challenge = (query.get('desktop_code_challenge') ?? '').trim();
    if (!/^[0-9a-f]{8,128}$/i.test(flowId) || !/^[A-Za-z0-9_-]{43}$/.test(challenge)) {
      return fail(400, 'invalid_desktop_flow');
    }
    const next = safePath(query.get('next'));
    const failurePath = safePath(query.get('failure_path')) ?? '/login';
    const base = { desktop_flow_id: flowId, thirdPartyAuthProvider: provider };
    if (next) base.next = next;
    base.failure_path = failurePath;
    const found = await identityUser(store, provider);
    if (found.error) return redirect(callbackUrl({ ...base, thirdPartyAuthError: found.error }));
    const grant = newToken();
    store.desktopGrants ??= new Map();
    store.desktopGrants.set(digest(grant), {
      flow_id: flowId,
      challenge,
      user_id: found.user.id,
      expires_at: now(store) + GRANT_TTL_MS,
    });
    return redirect(callbackUrl({ ...base, desktop_grant: grant }));
  };
}

async function redeem(ctx) {
  const { store, body } = ctx;
  if (typeof body.grant !== 'string' || body.grant === '')
    throw validationError('grant', 'A grant is required', 'missing');
  if (typeof body.code_verifier !== 'string' || body.code_verifier === '')
    throw validationError('code_verifier', 'A code verifier is required', 'missing');
  const key = digest(body.grant);
  // Every attempt is counted, for the tests' control API.
  store.grantAttempts ??= new Map();
  store.grantAttempts.set(key, (store.grantAttempts.get(key) ?? 0) + 1);
  const record = store.desktopGrants?.get(key);
  if (!record) return fail(400, 'invalid_grant');
  // One attempt per grant, right or wrong.
  store.desktopGrants.delete(key);
  if (record.expires_at <= now(store)) return fail(400, 'grant_expired');
  if (!sameToken(challengeOf(body.code_verifier), record.challenge)) return fail(400, 'invalid_code_verifier');
  const user = store.users.get(record.user_id);
  if (!user) return fail(400, 'invalid_grant');
  const token = createSession(store, user.id);
  return { status: 200, body: { user: publicUser(user) }, cookies: [sessionCookie(store, token)] };
}

// The browser flow: the page navigates here; the answer is a redirect back to the app page
// that sent it (its origin must be an allowed one).
function webStart(provider) {
  return async (ctx) => {
    const { store, query, headers } = ctx;
    let origin = null;
    try {
      origin = new URL(headers.referer ?? '').origin;
    } catch {
      origin = null;
    }
    if (!isAllowedOrigin(origin)) return fail(400, 'unknown_return_origin');
    const next = safePath(query.get('next'));
    const failurePath = safePath(query.get('failure_path')) ?? '/login';
    const found = await identityUser(store, provider);
    if (found.error) {
      const target = new URL(failurePath, origin);
      target.searchParams.set('thirdPartyAuthProvider', provider);
      target.searchParams.set('thirdPartyAuthError', found.error);
      return redirect(target.toString());
    }
    const token = createSession(store, found.user.id);
    const target = new URL('/auth/complete', origin);
    if (next) target.searchParams.set('next', next);
    return redirect(target.toString(), [sessionCookie(store, token)]);
  };
}

function exchangeUnavailable() {
  return fail(400, 'provider_not_enabled');
}

export function thirdPartyRoutes() {
  const open = { auth: false };
  return [
    ...PROVIDERS.flatMap((p) => [
      compileRoute('GET', `/auth/${p}/start`, webStart(p), open),
      compileRoute('GET', `/auth/${p}/desktop/start`, desktopStart(p), open),
      compileRoute('POST', `/auth/${p}/native/exchange`, exchangeUnavailable, open),
    ]),
    compileRoute('POST', '/auth/desktop/session/redeem', redeem, open),
    compileRoute(
      'GET',
      '/auth/native/providers',
      () => json({ apple: { enabled: false }, google: { enabled: false, server_client_id: null } }),
      open,
    ),
  ];
}
