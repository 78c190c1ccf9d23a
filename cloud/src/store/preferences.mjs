// User preferences and assistant personalisation: defaults and the rules a PATCH must meet.
import { HttpError, validationError } from '../http/reply.mjs';

export const APP_LOCALES = ['en-US', 'zh-CN', 'fr-FR', 'es-ES'];

const ENUMS = {
  focus_duration_minutes: [15, 20, 25, 30, 45, 60],
  reminder_style: ['standard', 'gentle', 'guardrail'],
  time_estimation_preference: ['conservative', 'normal', 'aggressive'],
  today_entry_view_preference: ['starter', 'default', 'text'],
  local_capability_profile: ['white_collar', 'student', 'custom'],
  ui_locale: APP_LOCALES,
  content_locale: APP_LOCALES,
};

const BOOLEANS = [
  'notification_enabled',
  'sound_quick_timer_operation_enabled',
  'sound_quick_timer_alarm_enabled',
  'sound_milestone_enabled',
];

export function defaultPreferences(userId, locale = 'en-US') {
  return {
    user_id: userId,
    ui_locale: locale,
    content_locale: locale,
    notification_enabled: false,
    sound_quick_timer_operation_enabled: true,
    sound_quick_timer_alarm_enabled: true,
    sound_milestone_enabled: true,
    focus_duration_minutes: 25,
    reminder_style: 'standard',
    time_estimation_preference: 'normal',
    today_entry_view_preference: 'starter',
    local_capability_profile: 'white_collar',
    local_enabled_capability_packs: [],
  };
}

export function getPreferences(store, userId) {
  let prefs = store.preferences.get(userId);
  if (!prefs) {
    prefs = defaultPreferences(userId);
    store.preferences.set(userId, prefs);
  }
  return prefs;
}

// Checks a PATCH body and returns the clean changes; unknown keys are refused so typos do
// not pass silently.
export function validatePreferenceChanges(changes) {
  if (!changes || typeof changes !== 'object' || Array.isArray(changes)) {
    throw new HttpError(422, [{ loc: ['body'], msg: 'Expected an object', type: 'type_error' }]);
  }
  const clean = {};
  for (const [key, value] of Object.entries(changes)) {
    if (BOOLEANS.includes(key)) {
      if (typeof value !== 'boolean') throw validationError(key, 'Expected a boolean', 'bool_type');
      clean[key] = value;
    } else if (key in ENUMS) {
      if (!ENUMS[key].includes(value)) {
        throw validationError(key, `Expected one of: ${ENUMS[key].join(', ')}`, 'enum');
      }
      clean[key] = value;
    } else if (key === 'local_enabled_capability_packs') {
      if (!Array.isArray(value) || value.some((v) => typeof v !== 'string')) {
        throw validationError(key, 'Expected a list of texts', 'list_type');
      }
      clean[key] = [...new Set(value.map((v) => v.trim()).filter(Boolean))];
    } else {
      throw validationError(key, 'Unknown preference', 'extra_forbidden');
    }
  }
  return clean;
}

const PERSONALIZATION_TEXTS = ['assistant_name', 'assistant_personality', 'preferred_user_address', 'user_background'];
const CORE_FIELDS = ['assistant_name', 'preferred_user_address', 'user_background'];

export function getPersonalization(store, userId) {
  let record = store.personalization.get(userId);
  if (!record) {
    record = {
      assistant_name: null,
      assistant_personality: null,
      action_tendency: 'balanced',
      preferred_user_address: null,
      user_background: null,
      compiled_user_background: null,
      background_is_user_edited: false,
      setup_completed: false,
    };
    store.personalization.set(userId, record);
  }
  return withDerived(record);
}

function withDerived(record) {
  const missing = CORE_FIELDS.filter((key) => !record[key]);
  const out = { ...record, missing_core_fields: missing };
  if (missing.length > 0) out.suggested_template = 'balanced_helper';
  return out;
}

export function updatePersonalization(store, userId, changes) {
  if (!changes || typeof changes !== 'object' || Array.isArray(changes)) {
    throw new HttpError(422, [{ loc: ['body'], msg: 'Expected an object', type: 'type_error' }]);
  }
  getPersonalization(store, userId);
  const record = store.personalization.get(userId);
  const next = { ...record };
  for (const [key, value] of Object.entries(changes)) {
    if (PERSONALIZATION_TEXTS.includes(key)) {
      if (value !== null && typeof value !== 'string')
        throw validationError(key, 'Expected a text or null', 'string_type');
      const text = value === null ? null : value.trim() || null;
      next[key] = text;
      if (key === 'user_background') next.background_is_user_edited = text !== null;
    } else if (key === 'action_tendency') {
      if (!['gentle', 'balanced', 'proactive'].includes(value)) {
        throw validationError(key, 'Expected one of: gentle, balanced, proactive', 'enum');
      }
      next.action_tendency = value;
    } else if (key === 'reset_user_background_to_compiled') {
      if (value === true) {
        next.user_background = next.compiled_user_background;
        next.background_is_user_edited = false;
      }
    } else if (key === 'setup_completed') {
      if (typeof value !== 'boolean') throw validationError(key, 'Expected a boolean', 'bool_type');
      next.setup_completed = value;
    } else {
      throw validationError(key, 'Unknown field', 'extra_forbidden');
    }
  }
  if (CORE_FIELDS.every((key) => next[key])) next.setup_completed = true;
  store.personalization.set(userId, next);
  return withDerived(next);
}
