// The store. Everything lives here; `resetStore` empties it for tests. Every Map, Set or list
// that `resetData` (or any later code) puts on the store is kept in the database by itself,
// except the runtime-only names below; records are changed in place as before.
import { randomUUID } from 'node:crypto';
import { MEMORY } from '../db/path.mjs';
import { openDatabase, serviceSecret } from '../db/open.mjs';
import { persistStore } from '../db/persistent-store.mjs';
import { createFileStore } from '../db/files.mjs';

// Live connections, test scripts and settings of the running service, never saved.
export const RUNTIME_ONLY = [
  'csrfSecret',
  'config',
  'clockOffsetMs',
  'persistence',
  'files',
  'notificationListeners',
  'failRules',
  'requestLog',
  'chatScript',
  'voiceScript',
  'thirdParty',
];

export function defaultConfig() {
  return {
    // "off": registration signs in at once; "optional": a verification mail is sent and the
    // user is signed in; "required": a mail is sent and sign-in waits for verification.
    email_verification: 'off',
    lockout_threshold: 5,
    lockout_minutes: 15,
    session_days: 30,
    reset_token_minutes: 60,
    verify_token_hours: 24,
    invite_codes: [],
    invite_required: false,
    app_version: '1.0.0',
  };
}

// `database`: a file path, or ":memory:" for a store that keeps nothing.
export function createStore(overrides = {}, { database = MEMORY } = {}) {
  const db = openDatabase(database);
  try {
    const files = createFileStore(database);
    const target = {
      csrfSecret: serviceSecret(db),
      config: { ...defaultConfig(), ...overrides },
      clockOffsetMs: 0,
      files,
    };
    const persistence = persistStore(target, db, {
      runtimeOnly: RUNTIME_ONLY,
      init: resetData,
      onReset: () => files.clear(),
    });
    target.persistence = persistence;
    const store = persistence.store;
    files.sweep(new Set([...store.uploads.values()].map((upload) => upload.id)));
    return store;
  } catch (err) {
    if (db.open) db.close();
    throw err;
  }
}

export function resetData(store) {
  store.users = new Map();
  store.sessions = new Map();
  store.emailTokens = new Map();
  store.outbox = [];
  store.preferences = new Map();
  store.personalization = new Map();
  store.tasks = new Map();
  store.taskRecords = new Map();
  store.revisions = new Map();
  store.surveys = new Map();
  store.inbox = new Map();
  store.journeys = new Map();
  store.stages = new Map();
  store.focusSessions = new Map();
  store.distractions = new Map();
  store.stuckLogs = [];
  store.energyModes = new Map();
  store.notifications = new Map();
  store.notificationListeners = new Set();
  store.chat = new Map();
  store.turns = new Map();
  store.system2Tasks = new Map();
  store.companionSessions = new Map();
  store.devices = new Map();
  store.deviceRuns = new Map();
  store.uploads = new Map();
  store.uploadJobs = new Map();
  store.failRules = [];
  store.requestLog = [];
  store.userTimezones = new Map();
  store.achievementUnlocks = new Map();
  store.announcedAchievements = new Map();
  store.appliedStrategies = new Map();
  store.chatScript = null;
  store.voiceScript = null;
  store.uploadScript = null;
  store.thirdParty = {};
  store.desktopGrants = new Map();
}

export function resetStore(store) {
  store.config = defaultConfig();
  store.clockOffsetMs = 0;
  for (const listener of store.notificationListeners ?? []) listener.close?.();
  store.persistence?.reset();
  resetData(store);
}

export function now(store) {
  return Date.now() + store.clockOffsetMs;
}

export function nowIso(store) {
  return new Date(now(store)).toISOString();
}

export function newId(prefix) {
  return `${prefix}_${randomUUID().replace(/-/g, '').slice(0, 20)}`;
}
