// Achievements: fixed goals measured from the user's data. A goal reached for the first time
// is unlocked once and announced as an "achievement_unlocked" notification.
import { nowIso } from './store.mjs';
import { notifyUser } from './notifications.mjs';

const GOALS = [
  {
    id: 'first_task',
    type: 'tasks_completed',
    title: 'First win',
    icon: '🌱',
    target: 1,
    unit: 'tasks',
    accent_color: 'emerald',
    description: 'Complete your first task.',
  },
  {
    id: 'five_tasks',
    type: 'tasks_completed',
    title: 'Momentum',
    icon: '🚀',
    target: 5,
    unit: 'tasks',
    accent_color: 'sky',
    description: 'Complete five tasks.',
  },
  {
    id: 'focus_hour',
    type: 'focus_minutes',
    title: 'Deep hour',
    icon: '⏱️',
    target: 60,
    unit: 'minutes',
    accent_color: 'amber',
    description: 'Focus for sixty minutes in total.',
  },
  {
    id: 'ten_captures',
    type: 'inbox_captures',
    title: 'Clear mind',
    icon: '💡',
    target: 10,
    unit: 'captures',
    accent_color: 'rose',
    description: 'Capture ten thoughts in the inbox.',
  },
];

export function focusMinutes(store, userId) {
  let seconds = 0;
  for (const s of store.focusSessions.values()) if (s.user_id === userId) seconds += s.focused_seconds ?? 0;
  return Math.floor(seconds / 60);
}

function measure(store, userId, type) {
  if (type === 'tasks_completed')
    return [...store.tasks.values()].filter((t) => t.user_id === userId && t.status === 'completed').length;
  if (type === 'focus_minutes') return focusMinutes(store, userId);
  if (type === 'inbox_captures') return [...store.inbox.values()].filter((i) => i.user_id === userId).length;
  return 0;
}

function unlockedMap(store, userId) {
  store.achievementUnlocks ??= new Map();
  let map = store.achievementUnlocks.get(userId);
  if (!map) {
    map = new Map();
    store.achievementUnlocks.set(userId, map);
  }
  return map;
}

export function achievementsOf(store, userId) {
  const unlocked = unlockedMap(store, userId);
  return GOALS.map((g) => {
    const progress = Math.min(g.target, measure(store, userId, g.type));
    const at = unlocked.get(g.id) ?? null;
    return {
      id: g.id,
      type: g.type,
      title: g.title,
      icon: g.icon,
      description: g.description,
      is_unlocked: at !== null,
      progress,
      target: g.target,
      unit: g.unit,
      accent_color: g.accent_color,
      celebration_message: `Unlocked: ${g.title}!`,
      unlocked_at: at,
    };
  });
}

// Unlocks every goal now reached; returns the newly unlocked achievements.
export function evaluateAchievements(store, userId) {
  const unlocked = unlockedMap(store, userId);
  const fresh = [];
  for (const a of achievementsOf(store, userId)) {
    if (!a.is_unlocked && a.progress >= a.target) {
      unlocked.set(a.id, nowIso(store));
      fresh.push({ ...a, is_unlocked: true, unlocked_at: unlocked.get(a.id) });
    }
  }
  for (const a of fresh) {
    notifyUser(store, userId, {
      type: 'achievement_unlocked',
      title: a.title,
      message: a.celebration_message,
      payload: { achievement: a },
    });
  }
  return fresh;
}
