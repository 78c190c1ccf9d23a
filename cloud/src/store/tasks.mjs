// Tasks with their steps and substeps, and the checks every write must pass.
import { newId, now, nowIso } from './store.mjs';
import { HttpError, validationError } from '../http/reply.mjs';
import { isDateText } from './timezone.mjs';

export const TASK_STATUSES = ['draft', 'active', 'in_progress', 'deferred', 'completed', 'archived'];
const TITLE_MAX = 500;
const TEXT_MAX = 20000;

export function bumpRevision(store, userId) {
  const previous = store.revisions.get(userId) ?? 0;
  const next = Math.max(now(store), previous + 1);
  store.revisions.set(userId, next);
  return next;
}

export function revisionText(store, userId) {
  const rev = store.revisions.get(userId) ?? 0;
  return new Date(rev).toISOString();
}

function nextPosition(store, userId) {
  let max = 0;
  for (const task of store.tasks.values()) if (task.user_id === userId) max = Math.max(max, task.position);
  return max + 1;
}

export function newStep(store, fields, order) {
  return {
    id: newId('stp'),
    title: fields.title,
    description: fields.description ?? null,
    is_completed: fields.is_completed === true,
    order,
    estimated_minutes: fields.estimated_minutes ?? null,
    min_density: fields.min_density ?? 0,
    is_mva: fields.is_mva === true,
    ai_running: false,
    ai_quick_actions: [],
    substeps: [],
    updated_at: nowIso(store),
  };
}

export function newSubstep(store, fields) {
  return {
    id: newId('sub'),
    title: fields.title,
    is_completed: fields.is_completed === true,
    min_density: fields.min_density ?? 0,
    updated_at: nowIso(store),
  };
}

function requireTitle(value, field = 'title') {
  if (typeof value !== 'string' || value.trim() === '')
    throw validationError(field, 'Title must not be empty', 'string_too_short');
  if (value.length > TITLE_MAX) throw validationError(field, `At most ${TITLE_MAX} characters`, 'string_too_long');
  return value.trim();
}

function optionalText(value, field) {
  if (value === null) return null;
  if (typeof value !== 'string') throw validationError(field, 'Expected a text or null', 'string_type');
  if (value.length > TEXT_MAX) throw validationError(field, `At most ${TEXT_MAX} characters`, 'string_too_long');
  return value;
}

function optionalTime(value, field) {
  if (value === null) return null;
  if (typeof value !== 'string' || Number.isNaN(Date.parse(value))) {
    throw validationError(field, 'Expected an ISO 8601 time or null', 'datetime_parsing');
  }
  return new Date(Date.parse(value)).toISOString();
}

function integerIn(value, field, min, max) {
  if (!Number.isInteger(value) || value < min || value > max) {
    throw validationError(field, `Expected an integer from ${min} to ${max}`, 'int_range');
  }
  return value;
}

function bool(value, field) {
  if (typeof value !== 'boolean') throw validationError(field, 'Expected a boolean', 'bool_type');
  return value;
}

const CRON = /^\d{1,2} \d{1,2} \* \* (\*|[0-6]|1-5)$/;

// Checks the task fields of a create or update body; returns only the keys given.
export function validateTaskFields(body, { creating }) {
  if (!body || typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(422, [{ loc: ['body'], msg: 'Expected an object', type: 'type_error' }]);
  }
  const out = {};
  if (creating || 'title' in body) out.title = requireTitle(body.title);
  for (const [key, value] of Object.entries(body)) {
    switch (key) {
      case 'title':
        break;
      case 'description':
        out.description = optionalText(value, key);
        break;
      case 'status':
        if (!TASK_STATUSES.includes(value))
          throw validationError(key, `Expected one of: ${TASK_STATUSES.join(', ')}`, 'enum');
        out.status = value;
        break;
      case 'task_type':
        if (value !== 'action' && value !== 'checkin') throw validationError(key, 'Expected action or checkin', 'enum');
        out.task_type = value;
        break;
      case 'scheduled_at':
      case 'next_run_at':
        out[key] = optionalTime(value, key);
        break;
      case 'estimated_minutes':
        out.estimated_minutes = value === null ? null : integerIn(value, key, 0, 24 * 60);
        break;
      case 'must_do_today':
      case 'is_recurring':
        out[key] = bool(value, key);
        break;
      case 'density':
        out.density = integerIn(value, key, 0, 2);
        break;
      case 'recurrence_cron':
        if (value !== null && (typeof value !== 'string' || !CRON.test(value.trim()))) {
          throw validationError(key, 'Expected "m h * * d" with d one of *, 0-6 or 1-5', 'value_error');
        }
        out.recurrence_cron = value === null ? null : value.trim();
        break;
      case 'planned_date':
        if (value !== null && !isDateText(value))
          throw validationError(key, 'Expected YYYY-MM-DD or null', 'value_error');
        out.planned_date = value;
        break;
      case 'mva_step_id':
      case 'inbox_item_id':
      case 'journey_id':
      case 'stage_id':
        if (value !== null && typeof value !== 'string')
          throw validationError(key, 'Expected a text or null', 'string_type');
        out[key] = value;
        break;
      case 'steps':
        if (!creating) throw validationError(key, 'Steps are changed through the step endpoints', 'extra_forbidden');
        if (!Array.isArray(value)) throw validationError(key, 'Expected a list', 'list_type');
        out.steps = value.map((step, i) => ({
          title: requireTitle(step?.title, `steps.${i}.title`),
          description:
            step?.description === undefined ? null : optionalText(step.description, `steps.${i}.description`),
          is_completed: step?.is_completed === true,
          estimated_minutes: step?.estimated_minutes ?? null,
          min_density:
            step?.min_density === undefined ? 0 : integerIn(step.min_density, `steps.${i}.min_density`, 0, 2),
          substeps: Array.isArray(step?.substeps) ? step.substeps : [],
        }));
        break;
      default:
        // Other members travel along unread by this service.
        break;
    }
  }
  return out;
}

export function createTask(store, userId, fields) {
  const at = nowIso(store);
  const task = {
    id: newId('tsk'),
    user_id: userId,
    title: fields.title,
    description: fields.description ?? null,
    status: fields.status ?? 'active',
    task_type: fields.task_type ?? 'action',
    scheduled_at: fields.scheduled_at ?? null,
    planned_date: fields.planned_date ?? null,
    completed_at: null,
    created_at: at,
    updated_at: at,
    estimated_minutes: fields.estimated_minutes ?? null,
    must_do_today: fields.must_do_today ?? false,
    density: fields.density ?? 1,
    is_recurring: fields.is_recurring ?? false,
    recurrence_cron: fields.recurrence_cron ?? null,
    next_run_at: fields.next_run_at ?? null,
    mva_step_id: fields.mva_step_id ?? null,
    inbox_item_id: fields.inbox_item_id ?? null,
    journey_id: fields.journey_id ?? null,
    stage_id: fields.stage_id ?? null,
    position: nextPosition(store, userId),
    steps: [],
  };
  if (task.status === 'completed') task.completed_at = at;
  for (const [i, s] of (fields.steps ?? []).entries()) {
    const step = newStep(store, s, i);
    step.substeps = s.substeps
      .filter((sub) => typeof sub?.title === 'string' && sub.title.trim())
      .map((sub) => newSubstep(store, { title: sub.title.trim(), is_completed: sub.is_completed === true }));
    task.steps.push(step);
  }
  store.tasks.set(task.id, task);
  bumpRevision(store, userId);
  return task;
}

export function applyTaskChanges(store, task, changes) {
  const at = nowIso(store);
  for (const [key, value] of Object.entries(changes)) task[key] = value;
  if ('status' in changes) {
    if (changes.status === 'completed') task.completed_at = task.completed_at ?? at;
    else task.completed_at = null;
  }
  task.updated_at = at;
  bumpRevision(store, task.user_id);
  return task;
}

export function touchTask(store, task) {
  task.updated_at = nowIso(store);
  bumpRevision(store, task.user_id);
}

export function ownTask(store, userId, id) {
  const task = store.tasks.get(id);
  if (!task || task.user_id !== userId) throw new HttpError(404, 'task_not_found');
  return task;
}

export function findStep(task, stepId) {
  const step = task.steps.find((s) => s.id === stepId);
  if (!step) throw new HttpError(404, 'step_not_found');
  return step;
}

// The task as the API shows it (without store-internal members).
export function taskView(store, task) {
  const { user_id: _user, position: _position, ...rest } = task;
  const view = { ...rest, steps: task.steps.map((s) => ({ ...s, substeps: s.substeps.map((x) => ({ ...x })) })) };
  const journey = task.journey_id ? store.journeys.get(task.journey_id) : null;
  const stage = task.stage_id ? store.stages.get(task.stage_id) : null;
  if (journey) view.journey_title = journey.title;
  if (stage) view.stage_title = stage.title;
  const records = store.taskRecords.get(task.id);
  if (records?.length) {
    const last = records[records.length - 1];
    view.latest_record_summary = last.summary;
    view.latest_recorded_at = last.created_at;
  }
  return view;
}

export function isCompleted(task) {
  return task.status === 'completed';
}
