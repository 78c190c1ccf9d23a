// Day views: which tasks belong to today and tomorrow in a given time zone, and the list
// item summary the Today page reads.
import { now } from './store.mjs';
import { localDate, localTime, addDays } from './timezone.mjs';
import { taskView, revisionText } from './tasks.mjs';

const OPEN_STATUSES = ['draft', 'active', 'in_progress'];

// "today", "tomorrow", "overdue" or null for one task seen from the day `today` in `zone`.
// A scheduled task belongs to the day of its start; a task with only a planned day to that
// day; an open task with neither to today; a completed one to the day it was completed.
export function bucketOf(task, zone, today) {
  const tomorrow = addDays(today, 1);
  if (task.status === 'completed') {
    if (!task.completed_at) return null;
    const day = localDate(Date.parse(task.completed_at), zone);
    if (day === today) return 'today';
    return null;
  }
  if (task.status === 'archived' || task.status === 'deferred') return null;
  let day = null;
  if (task.scheduled_at) day = localDate(Date.parse(task.scheduled_at), zone);
  else if (task.planned_date) day = task.planned_date;
  if (day === null) return OPEN_STATUSES.includes(task.status) ? 'today' : null;
  if (day === today) return 'today';
  if (day === tomorrow) return 'tomorrow';
  if (day < today) return 'overdue';
  return null;
}

function firstOpenStep(task) {
  return task.steps
    .filter((s) => !s.is_completed && s.min_density <= task.density)
    .sort((a, b) => a.order - b.order)[0];
}

const ACTIVE_WORDS = [
  'draft',
  'active',
  'in_progress',
  'deferred',
  'scheduled',
  'overdue',
  'not_decomposed',
  'ai_running',
];

function countsAsCompleted(task) {
  if (task.status === 'completed') return true;
  return Boolean(task.completed_at) && (!task.status || !ACTIVE_WORDS.includes(task.status));
}

// The status a list shows: completed, not broken down yet, in progress, overdue (an active task
// whose start has passed) or scheduled.
export function displayStatus(task, visibleSteps, nowMs) {
  if (countsAsCompleted(task)) return 'completed';
  if (task.status === 'draft' || visibleSteps.length === 0) return 'not_decomposed';
  if (task.status === 'in_progress') return 'in_progress';
  if (task.status === 'active' && task.scheduled_at)
    return Date.parse(task.scheduled_at) < nowMs ? 'overdue' : 'scheduled';
  return 'scheduled';
}

// The list item of the day views: the task with its display status, progress and next-step summary.
export function listItem(store, task, zone) {
  const view = taskView(store, task);
  const visible = task.steps.filter((s) => s.min_density <= task.density);
  const done = visible.filter((s) => s.is_completed).length;
  const next = firstOpenStep(task);
  const mva = task.steps.find((s) => s.id === task.mva_step_id) ?? task.steps.find((s) => s.is_mva) ?? null;
  return {
    ...view,
    status: displayStatus(task, visible, now(store)),
    is_completed: countsAsCompleted(task),
    is_draft: task.status === 'draft' || visible.length === 0,
    time_label: task.scheduled_at ? localTime(Date.parse(task.scheduled_at), zone) : null,
    total_steps: visible.length,
    completed_steps: done,
    progress_percentage: visible.length === 0 ? null : Math.round((done * 100) / visible.length),
    ai_running: false,
    ai_status_label: null,
    mva_step_id: mva ? mva.id : task.mva_step_id,
    mva_title: mva ? mva.title : null,
    mva_description: mva ? mva.description : null,
    mva_estimated_minutes: mva ? mva.estimated_minutes : null,
    focus_step_id: next ? next.id : null,
    focus_step_title: next ? next.title : null,
    focus_step_description: next ? next.description : null,
    focus_step_estimated_minutes: next ? next.estimated_minutes : null,
    next_step: next
      ? { id: next.id, title: next.title, ai_running: false, ai_quick_actions: next.ai_quick_actions }
      : null,
  };
}

function compareForDay(a, b) {
  const ta = a.scheduled_at ? Date.parse(a.scheduled_at) : Infinity;
  const tb = b.scheduled_at ? Date.parse(b.scheduled_at) : Infinity;
  if (ta !== tb) return ta - tb;
  return a.position - b.position;
}

export function userTasks(store, userId) {
  return [...store.tasks.values()].filter((t) => t.user_id === userId);
}

export function tasksOfDay(store, userId, zone, which) {
  const today = localDate(now(store), zone);
  return userTasks(store, userId)
    .filter((t) => bucketOf(t, zone, today) === which)
    .sort(compareForDay);
}

export function todayReply(store, userId, zone) {
  const today = localDate(now(store), zone);
  const tasks = tasksOfDay(store, userId, zone, 'today');
  const items = tasks.map((t) => listItem(store, t, zone));
  const open = items.filter((t) => !t.is_completed);
  const mva = open.find((t) => t.must_do_today) ?? open[0] ?? null;
  return { tasks: items, total: items.length, date: today, current_mva: mva };
}

export function tomorrowReply(store, userId, zone) {
  const tomorrow = addDays(localDate(now(store), zone), 1);
  const items = tasksOfDay(store, userId, zone, 'tomorrow').map((t) => listItem(store, t, zone));
  return { tasks: items, total: items.length, date: tomorrow };
}

export function overdueReply(store, userId, zone) {
  const items = tasksOfDay(store, userId, zone, 'overdue').map((t) => listItem(store, t, zone));
  return { tasks: items, count: items.length };
}

function sectionTask(task) {
  return {
    id: task.id,
    title: task.title,
    status: task.status,
    completed_at: task.completed_at,
    scheduled_at: task.scheduled_at,
    updated_at: task.updated_at,
    steps: [...task.steps]
      .sort((a, b) => a.order - b.order)
      .map((s) => ({
        id: s.id,
        title: s.title,
        is_completed: s.is_completed,
        updated_at: s.updated_at,
        substeps: s.substeps.map((x) => ({
          id: x.id,
          title: x.title,
          is_completed: x.is_completed,
          updated_at: x.updated_at,
        })),
      })),
  };
}

function byPosition(a, b) {
  return a.position - b.position;
}

export function daySections(store, userId, zone) {
  const today = localDate(now(store), zone);
  const all = userTasks(store, userId);
  return {
    today: all
      .filter((t) => bucketOf(t, zone, today) === 'today')
      .sort(byPosition)
      .map(sectionTask),
    tomorrow: all
      .filter((t) => bucketOf(t, zone, today) === 'tomorrow')
      .sort(byPosition)
      .map(sectionTask),
    timezone: zone,
    server_snapshot_at: revisionText(store, userId),
  };
}
