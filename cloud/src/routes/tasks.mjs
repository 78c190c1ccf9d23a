// One task: create, read, list, search, update, delete, steps, completion, snooze, records,
// and the (deterministic) breakdown into steps.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, HttpError, validationError, queryValidationError } from '../http/reply.mjs';
import { now, nowIso, newId } from '../store/store.mjs';
import {
  TASK_STATUSES,
  validateTaskFields,
  createTask,
  applyTaskChanges,
  touchTask,
  ownTask,
  findStep,
  taskView,
  newStep,
} from '../store/tasks.mjs';
import { breakDown } from '../store/breakdown.mjs';
import { notifyUser } from '../store/notifications.mjs';
import { evaluateAchievements } from '../store/achievements.mjs';

export function intQuery(query, key, fallback, min, max) {
  const raw = query.get(key);
  if (raw === null || raw === '') return fallback;
  const n = Number(raw);
  if (!Number.isInteger(n) || n < min || n > max)
    throw queryValidationError(key, `Expected an integer from ${min} to ${max}`, 'int_parsing');
  return n;
}

function create(ctx) {
  const fields = validateTaskFields(ctx.body, { creating: true });
  return json(taskView(ctx.store, createTask(ctx.store, ctx.user.id, fields)), 201);
}

function listTasks(ctx) {
  const { store, user, query } = ctx;
  const statuses = query
    .getAll('status')
    .flatMap((s) => s.split(','))
    .map((s) => s.trim())
    .filter(Boolean);
  for (const s of statuses)
    if (!TASK_STATUSES.includes(s)) throw queryValidationError('status', `Unknown status ${s}`, 'enum');
  const limit = intQuery(query, 'limit', 50, 1, 500);
  const offset = intQuery(query, 'offset', 0, 0, 1e9);
  const all = [...store.tasks.values()]
    .filter((t) => t.user_id === user.id)
    .filter((t) => (statuses.length ? statuses.includes(t.status) : t.status !== 'archived'))
    .sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at) || b.position - a.position);
  return json({ tasks: all.slice(offset, offset + limit).map((t) => taskView(store, t)), total: all.length });
}

function search(ctx) {
  const { store, user, query } = ctx;
  const q = (query.get('q') ?? '').trim().toLowerCase();
  const statuses = query.getAll('status').filter(Boolean);
  const limit = intQuery(query, 'limit', 20, 1, 200);
  const offset = intQuery(query, 'offset', 0, 0, 1e9);
  const hits = [];
  for (const task of store.tasks.values()) {
    if (task.user_id !== user.id) continue;
    if (statuses.length && !statuses.includes(task.status)) continue;
    const title = task.title.toLowerCase();
    const text = `${title} ${(task.description ?? '').toLowerCase()} ${task.steps.map((s) => s.title.toLowerCase()).join(' ')}`;
    if (q !== '' && !text.includes(q)) continue;
    const score = q === '' ? 0 : title.includes(q) ? 1 : 0.5;
    hits.push({ task, score });
  }
  hits.sort((a, b) => b.score - a.score || Date.parse(b.task.updated_at) - Date.parse(a.task.updated_at));
  return json({
    results: hits.slice(offset, offset + limit).map((h) => ({ task: taskView(store, h.task), score: h.score })),
    total: hits.length,
  });
}

function getTask(ctx) {
  return json(taskView(ctx.store, ownTask(ctx.store, ctx.user.id, ctx.params.id)));
}

function update(ctx) {
  const task = ownTask(ctx.store, ctx.user.id, ctx.params.id);
  const changes = validateTaskFields(ctx.body, { creating: false });
  if ('mva_step_id' in changes && changes.mva_step_id !== null) findStep(task, changes.mva_step_id);
  const wasCompleted = task.status === 'completed';
  applyTaskChanges(ctx.store, task, changes);
  if (!wasCompleted && task.status === 'completed') notifyCompleted(ctx.store, task);
  return json(taskView(ctx.store, task));
}

function remove(ctx) {
  const { store, user } = ctx;
  const task = ownTask(store, user.id, ctx.params.id);
  store.tasks.delete(task.id);
  store.taskRecords.delete(task.id);
  touchTask(store, task);
  return noContent();
}

function notifyCompleted(store, task) {
  notifyUser(store, task.user_id, {
    type: 'task_completed',
    title: task.title,
    message: null,
    payload: { task_id: task.id },
  });
  evaluateAchievements(store, task.user_id);
}

function complete(ctx) {
  const { store, user } = ctx;
  const task = ownTask(store, user.id, ctx.params.id);
  if (task.status !== 'completed') {
    applyTaskChanges(store, task, { status: 'completed' });
    notifyCompleted(store, task);
  }
  return json(taskView(store, task));
}

function snooze(ctx) {
  const { store, user, body } = ctx;
  const task = ownTask(store, user.id, ctx.params.id);
  const minutes = body.snooze_minutes ?? 15;
  if (!Number.isInteger(minutes) || minutes < 1 || minutes > 7 * 24 * 60) {
    throw validationError('snooze_minutes', 'Expected an integer from 1 to 10080', 'int_range');
  }
  const base = Math.max(now(store), task.scheduled_at ? Date.parse(task.scheduled_at) : 0);
  applyTaskChanges(store, task, {
    scheduled_at: new Date(base + minutes * 60 * 1000).toISOString(),
    status: task.status === 'completed' ? 'active' : task.status,
  });
  return json(taskView(store, task));
}

function addStep(ctx) {
  const { store, user, body } = ctx;
  const task = ownTask(store, user.id, ctx.params.id);
  if (typeof body.title !== 'string' || body.title.trim() === '')
    throw validationError('title', 'Title must not be empty', 'string_too_short');
  const minDensity = body.min_density ?? 0;
  if (!Number.isInteger(minDensity) || minDensity < 0 || minDensity > 2)
    throw validationError('min_density', 'Expected 0, 1 or 2', 'int_range');
  const step = newStep(
    store,
    {
      title: body.title.trim(),
      description: body.description ?? null,
      min_density: minDensity,
      estimated_minutes: body.estimated_minutes ?? null,
    },
    task.steps.length,
  );
  task.steps.push(step);
  touchTask(store, task);
  return json({ ...step }, 201);
}

function renumber(task) {
  task.steps.sort((a, b) => a.order - b.order).forEach((s, i) => (s.order = i));
}

function updateStep(ctx) {
  const { store, user, body } = ctx;
  const task = ownTask(store, user.id, ctx.params.id);
  // A substep is addressed by its own id in the same path; it has only a title and a completion.
  const parent = task.steps.find((s) => s.substeps.some((x) => x.id === ctx.params.step_id));
  if (parent)
    return updateSubstep(
      ctx,
      task,
      parent.substeps.find((x) => x.id === ctx.params.step_id),
    );
  const step = findStep(task, ctx.params.step_id);
  if ('is_completed' in body) {
    if (typeof body.is_completed !== 'boolean')
      throw validationError('is_completed', 'Expected a boolean', 'bool_type');
    step.is_completed = body.is_completed;
  }
  if ('description' in body) {
    if (body.description !== null && typeof body.description !== 'string')
      throw validationError('description', 'Expected a text or null', 'string_type');
    const note = typeof body.description === 'string' ? body.description.trim() : '';
    step.description = note === '' ? null : note.slice(0, 2000);
  }
  if ('title' in body) {
    if (typeof body.title !== 'string' || body.title.trim() === '')
      throw validationError('title', 'Title must not be empty', 'string_too_short');
    step.title = body.title.trim();
  }
  if ('order' in body) {
    if (!Number.isInteger(body.order) || body.order < 0)
      throw validationError('order', 'Expected a non-negative integer', 'int_range');
    renumber(task);
    const rest = task.steps.filter((s) => s !== step);
    rest.splice(Math.min(body.order, rest.length), 0, step);
    rest.forEach((s, i) => (s.order = i));
    task.steps = rest;
  }
  step.updated_at = nowIso(store);
  touchTask(store, task);
  return json({ ...step });
}

function updateSubstep(ctx, task, substep) {
  const { store, body } = ctx;
  if ('is_completed' in body) {
    if (typeof body.is_completed !== 'boolean')
      throw validationError('is_completed', 'Expected a boolean', 'bool_type');
    substep.is_completed = body.is_completed;
  }
  if ('title' in body) {
    if (typeof body.title !== 'string' || body.title.trim() === '')
      throw validationError('title', 'Title must not be empty', 'string_too_short');
    substep.title = body.title.trim();
  }
  substep.updated_at = nowIso(store);
  touchTask(store, task);
  return json({ ...substep });
}

function toggleStep(ctx) {
  const { store, user } = ctx;
  const task = ownTask(store, user.id, ctx.params.id);
  const step = findStep(task, ctx.params.step_id);
  step.is_completed = !step.is_completed;
  step.updated_at = nowIso(store);
  touchTask(store, task);
  return json({ ...step });
}

function deleteStep(ctx) {
  const { store, user } = ctx;
  const task = ownTask(store, user.id, ctx.params.id);
  const step = findStep(task, ctx.params.step_id);
  task.steps = task.steps.filter((s) => s !== step);
  renumber(task);
  if (task.mva_step_id === step.id) task.mva_step_id = null;
  touchTask(store, task);
  return noContent();
}

function listRecords(ctx) {
  const { store, user, query } = ctx;
  const task = ownTask(store, user.id, ctx.params.id);
  const limit = intQuery(query, 'limit', 20, 1, 200);
  const records = [...(store.taskRecords.get(task.id) ?? [])].reverse().slice(0, limit);
  return json(records);
}

const RESULT_STATUSES = ['completed', 'partial', 'skipped'];

function createRecord(ctx) {
  const { store, user, body } = ctx;
  const task = ownTask(store, user.id, ctx.params.id);
  if (!RESULT_STATUSES.includes(body.result_status)) {
    throw validationError('result_status', `Expected one of: ${RESULT_STATUSES.join(', ')}`, 'enum');
  }
  if (body.numeric_value !== undefined && body.numeric_value !== null && typeof body.numeric_value !== 'number') {
    throw validationError('numeric_value', 'Expected a number or null', 'float_type');
  }
  if (body.text_value !== undefined && body.text_value !== null && typeof body.text_value !== 'string') {
    throw validationError('text_value', 'Expected a text or null', 'string_type');
  }
  const summaryParts = [body.result_status];
  if (typeof body.numeric_value === 'number') summaryParts.push(String(body.numeric_value));
  if (body.text_value) summaryParts.push(body.text_value);
  const record = {
    id: newId('rec'),
    task_id: task.id,
    result_status: body.result_status,
    numeric_value: body.numeric_value ?? null,
    text_value: body.text_value ?? null,
    summary: summaryParts.join(' · '),
    created_at: nowIso(store),
  };
  const list = store.taskRecords.get(task.id) ?? [];
  list.push(record);
  store.taskRecords.set(task.id, list);
  touchTask(store, task);
  return json(record, 201);
}

function decompose(ctx) {
  const { store, user, body } = ctx;
  const density = body.density ?? 1;
  if (!Number.isInteger(density) || density < 0 || density > 2)
    throw validationError('density', 'Expected 0, 1 or 2', 'int_range');
  let task;
  if (typeof body.task_id === 'string' && body.task_id !== '') {
    task = ownTask(store, user.id, body.task_id);
  } else {
    const fields = validateTaskFields({ title: body.title }, { creating: true });
    if (typeof body.inbox_item_id === 'string') {
      const item = store.inbox.get(body.inbox_item_id);
      if (!item || item.user_id !== user.id) throw new HttpError(404, 'inbox_item_not_found');
      fields.inbox_item_id = item.id;
    }
    task = createTask(store, user.id, fields);
    if (fields.inbox_item_id) {
      const item = store.inbox.get(fields.inbox_item_id);
      item.task_id = task.id;
      item.category = 'task';
      item.processed = true;
    }
  }
  const steps = breakDown(task.title, typeof body.context === 'string' ? body.context : '');
  task.steps = steps.map((s, i) => newStep(store, s, i));
  task.mva_step_id = task.steps[0].id;
  task.density = density;
  if (task.status === 'draft') task.status = 'active';
  touchTask(store, task);
  return json({ task: taskView(store, task), ai_message: `Broke "${task.title}" into ${task.steps.length} steps.` });
}

export function taskRoutes() {
  return [
    compileRoute('POST', '/tasks', create),
    compileRoute('GET', '/tasks', listTasks),
    compileRoute('GET', '/tasks/search', search),
    compileRoute('POST', '/tasks/decompose', decompose),
    compileRoute('GET', '/tasks/:id', getTask),
    compileRoute('PATCH', '/tasks/:id', update),
    compileRoute('DELETE', '/tasks/:id', remove),
    compileRoute('POST', '/tasks/:id/complete', complete),
    compileRoute('POST', '/tasks/:id/snooze', snooze),
    compileRoute('POST', '/tasks/:id/steps', addStep),
    compileRoute('PATCH', '/tasks/:id/steps/:step_id', updateStep),
    compileRoute('DELETE', '/tasks/:id/steps/:step_id', deleteStep),
    compileRoute('POST', '/tasks/:id/steps/:step_id/toggle', toggleStep),
    compileRoute('GET', '/tasks/:id/records', listRecords),
    compileRoute('POST', '/tasks/:id/records', createRecord),
  ];
}
