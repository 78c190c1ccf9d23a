// Settings: preferences, assistant personalisation, the account and its deletion.
import { compileRoute } from '../http/router.mjs';
import { json, validationError } from '../http/reply.mjs';
import { clearCookie, SESSION_COOKIE } from '../http/cookies.mjs';
import {
  getPreferences,
  validatePreferenceChanges,
  getPersonalization,
  updatePersonalization,
} from '../store/preferences.mjs';
import { deleteUserData, publicUser } from '../store/users.mjs';
import { nowIso } from '../store/store.mjs';

function account(user) {
  return {
    id: user.id,
    display_name: user.display_name,
    avatar_url: user.avatar_url,
    email: user.email,
    email_verified: user.email_verified,
    sync_status: 'synced',
    created_at: user.created_at,
  };
}

function settingsPage(ctx) {
  return json({
    settings: { ...getPreferences(ctx.store, ctx.user.id) },
    account: account(ctx.user),
    app_version: ctx.store.config.app_version,
  });
}

function readPreferences(ctx) {
  return json({ ...getPreferences(ctx.store, ctx.user.id) });
}

function patchPreferences(ctx) {
  const changes = validatePreferenceChanges(ctx.body);
  const prefs = getPreferences(ctx.store, ctx.user.id);
  Object.assign(prefs, changes);
  return json({ ...prefs });
}

function readPersonalization(ctx) {
  return json(getPersonalization(ctx.store, ctx.user.id));
}

function patchPersonalization(ctx) {
  return json(updatePersonalization(ctx.store, ctx.user.id, ctx.body));
}

function readAccount(ctx) {
  return json(account(ctx.user));
}

function patchAccount(ctx) {
  const { body, user } = ctx;
  if ('display_name' in body) {
    const name = body.display_name;
    if (typeof name !== 'string' || name.trim() === '' || name.length > 100) {
      throw validationError('display_name', 'A display name of 1 to 100 characters is required', 'value_error');
    }
    user.display_name = name.trim();
  }
  if ('avatar_url' in body) {
    const value = body.avatar_url;
    if (value !== null && (typeof value !== 'string' || value.length > 2048)) {
      throw validationError('avatar_url', 'Expected a text or null', 'string_type');
    }
    user.avatar_url = value === '' ? null : value;
  }
  return json(account(user));
}

function deleteAccount(ctx) {
  deleteUserData(ctx.store, ctx.user.id);
  return {
    status: 200,
    body: { message: 'Your account and all of its data have been deleted.' },
    cookies: [clearCookie(SESSION_COOKIE)],
  };
}

function exportData(ctx) {
  const { store, user } = ctx;
  const own = (map) => [...map.values()].filter((x) => x.user_id === user.id).map(({ user_id: _u, ...rest }) => rest);
  return json({
    exported_at: nowIso(store),
    user: publicUser(user),
    preferences: { ...getPreferences(store, user.id) },
    personalization: getPersonalization(store, user.id),
    tasks: own(store.tasks),
    inbox: own(store.inbox),
    journeys: own(store.journeys),
  });
}

export function settingsRoutes() {
  return [
    compileRoute('GET', '/settings', settingsPage),
    compileRoute('GET', '/settings/preferences', readPreferences),
    compileRoute('PATCH', '/settings/preferences', patchPreferences),
    compileRoute('GET', '/settings/personalization', readPersonalization),
    compileRoute('PATCH', '/settings/personalization', patchPersonalization),
    compileRoute('GET', '/settings/account', readAccount),
    compileRoute('PATCH', '/settings/account', patchAccount),
    compileRoute('DELETE', '/settings/account', deleteAccount),
    compileRoute('POST', '/settings/export', exportData),
  ];
}
