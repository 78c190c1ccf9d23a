// Users, sessions and mailed one-time tokens.
import { newId, now, nowIso } from './store.mjs';
import { newToken, digest } from '../security/tokens.mjs';

export function findUserByEmail(store, email) {
  if (typeof email !== 'string') return null;
  const key = email.trim().toLowerCase();
  for (const user of store.users.values()) if (user.email_key === key) return user;
  return null;
}

export function createUser(store, { email, passwordHash, displayName, emailVerified = false }) {
  const user = {
    id: newId('usr'),
    email: email.trim(),
    email_key: email.trim().toLowerCase(),
    display_name: displayName,
    avatar_url: null,
    password_hash: passwordHash,
    email_verified: emailVerified,
    created_at: nowIso(store),
    onboarding_completed: false,
    failed_logins: 0,
    locked_until: 0,
  };
  store.users.set(user.id, user);
  return user;
}

// The user as the API shows it (never the password hash or lockout state).
export function publicUser(user) {
  return {
    id: user.id,
    email: user.email,
    display_name: user.display_name,
    avatar_url: user.avatar_url,
    email_verified: user.email_verified,
    onboarding_completed: user.onboarding_completed,
    created_at: user.created_at,
  };
}

export function createSession(store, userId) {
  const token = newToken();
  const days = store.config.session_days;
  store.sessions.set(digest(token), {
    user_id: userId,
    created_at: now(store),
    expires_at: now(store) + days * 24 * 3600 * 1000,
  });
  return token;
}

export function sessionFromToken(store, token) {
  if (typeof token !== 'string' || token === '') return null;
  const key = digest(token);
  const session = store.sessions.get(key);
  if (!session) return null;
  if (session.expires_at <= now(store)) {
    store.sessions.delete(key);
    return null;
  }
  const user = store.users.get(session.user_id);
  if (!user) {
    store.sessions.delete(key);
    return null;
  }
  return { key, session, user };
}

export function deleteSession(store, token) {
  if (typeof token === 'string' && token !== '') store.sessions.delete(digest(token));
}

export function deleteSessionsOfUser(store, userId) {
  for (const [key, session] of store.sessions) if (session.user_id === userId) store.sessions.delete(key);
}

// Issues a one-time mailed token ("verify_email" or "reset_password") and puts the mail in
// the outbox (read by tests through the control API; nothing is ever sent).
export function issueMailToken(store, user, kind) {
  const token = newToken();
  const ttlMs =
    kind === 'reset_password'
      ? store.config.reset_token_minutes * 60 * 1000
      : store.config.verify_token_hours * 3600 * 1000;
  store.emailTokens.set(digest(token), {
    kind,
    user_id: user.id,
    expires_at: now(store) + ttlMs,
    used_at: null,
  });
  const page = kind === 'reset_password' ? '/reset-password' : '/verify-email';
  store.outbox.push({
    to: user.email,
    kind,
    token,
    link: `${page}?token=${encodeURIComponent(token)}`,
    sent_at: nowIso(store),
  });
  return token;
}

// Looks a mailed token up: {record, user} or {error: "invalid_token" | "token_expired" |
// "token_already_used"}.
export function checkMailToken(store, token, kind) {
  if (typeof token !== 'string' || token === '') return { error: 'invalid_token' };
  const record = store.emailTokens.get(digest(token));
  if (!record || record.kind !== kind) return { error: 'invalid_token' };
  const user = store.users.get(record.user_id);
  if (!user) return { error: 'invalid_token' };
  if (record.used_at !== null) return { error: 'token_already_used' };
  if (record.expires_at <= now(store)) return { error: 'token_expired' };
  return { record, user };
}

export function deleteUserData(store, userId) {
  store.users.delete(userId);
  deleteSessionsOfUser(store, userId);
  for (const [key, record] of store.emailTokens) if (record.user_id === userId) store.emailTokens.delete(key);
  for (const name of [
    'preferences',
    'personalization',
    'revisions',
    'surveys',
    'energyModes',
    'userTimezones',
    'chat',
  ]) {
    store[name].delete(userId);
  }
  for (const upload of store.uploads.values()) if (upload.user_id === userId) store.files.remove(upload.id);
  for (const name of [
    'tasks',
    'inbox',
    'journeys',
    'stages',
    'focusSessions',
    'distractions',
    'notifications',
    'turns',
    'system2Tasks',
    'companionSessions',
    'devices',
    'deviceRuns',
    'uploads',
    'uploadJobs',
    'taskRecords',
  ]) {
    for (const [id, item] of store[name]) if (item.user_id === userId) store[name].delete(id);
  }
}
