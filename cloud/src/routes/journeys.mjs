// Journeys: longer goals made of stages, each stage holding action tasks and check-ins.
import { compileRoute } from '../http/router.mjs';
import { json, HttpError, validationError } from '../http/reply.mjs';
import { newId, now, nowIso } from '../store/store.mjs';
import { createTask, validateTaskFields, taskView } from '../store/tasks.mjs';

const CATEGORIES = ['fitness', 'learning', 'work', 'life'];
const JOURNEY_STATUSES = ['active', 'paused', 'completed', 'archived'];
const STAGE_STATUSES = ['upcoming', 'active', 'paused', 'completed'];

function ownJourney(ctx, id) {
  const j = ctx.store.journeys.get(id);
  if (!j || j.user_id !== ctx.user.id) throw new HttpError(404, 'journey_not_found');
  return j;
}

function ownStage(ctx, id) {
  const s = ctx.store.stages.get(id);
  if (!s || s.user_id !== ctx.user.id) throw new HttpError(404, 'stage_not_found');
  return s;
}

function stagesOf(store, journeyId) {
  return [...store.stages.values()]
    .filter((s) => s.journey_id === journeyId)
    .sort((a, b) => a.order_index - b.order_index);
}

function tasksOfStage(store, stageId) {
  return [...store.tasks.values()].filter((t) => t.stage_id === stageId).sort((a, b) => a.position - b.position);
}

function tasksOfJourney(store, journeyId) {
  return [...store.tasks.values()].filter((t) => t.journey_id === journeyId);
}

function progress(tasks) {
  if (tasks.length === 0) return 0;
  return Math.round((tasks.filter((t) => t.status === 'completed').length * 100) / tasks.length);
}

function pendingCheckins(store, tasks) {
  return tasks.filter(
    (t) =>
      t.task_type === 'checkin' &&
      t.status !== 'completed' &&
      (!t.scheduled_at || Date.parse(t.scheduled_at) <= now(store)),
  ).length;
}

function latestRecordAt(store, tasks) {
  let latest = null;
  for (const t of tasks) {
    const records = store.taskRecords.get(t.id) ?? [];
    for (const r of records) if (!latest || r.created_at > latest) latest = r.created_at;
  }
  return latest;
}

export function riskOf(store, journey, tasks) {
  if (journey.status !== 'active') return { level: 'low', reason: null };
  const pending = pendingCheckins(store, tasks);
  if (pending >= 3) return { level: 'high', reason: 'checkin_missing' };
  const latest = latestRecordAt(store, tasks);
  const ageDays = latest ? (now(store) - Date.parse(latest)) / 86400000 : null;
  if (tasks.length > 0 && (ageDays === null || ageDays > 7)) return { level: 'medium', reason: 'progress_stale' };
  if (pending > 0) return { level: 'medium', reason: 'checkin_missing' };
  return { level: 'low', reason: null };
}

function stageView(store, stage, withTasks) {
  const { user_id: _u, ...rest } = stage;
  return withTasks ? { ...rest, tasks: tasksOfStage(store, stage.id).map((t) => taskView(store, t)) } : rest;
}

function summary(store, journey) {
  const { user_id: _u, ...rest } = journey;
  const tasks = tasksOfJourney(store, journey.id);
  const stages = stagesOf(store, journey.id);
  const current = stages.find((s) => s.status === 'active') ?? stages.find((s) => s.status !== 'completed') ?? null;
  const risk = riskOf(store, journey, tasks);
  return {
    ...rest,
    progress_percent: progress(tasks),
    risk_level: risk.level,
    risk_reason: risk.reason,
    pending_checkin_count: pendingCheckins(store, tasks),
    pending_task_count: tasks.filter((t) => t.task_type !== 'checkin' && t.status !== 'completed').length,
    latest_recorded_at: latestRecordAt(store, tasks),
    current_stage: current ? stageView(store, current, false) : null,
    stage_count: stages.length,
  };
}

function optionalText(body, key) {
  if (!(key in body) || body[key] === null) return null;
  if (typeof body[key] !== 'string') throw validationError(key, 'Expected a text or null', 'string_type');
  return body[key].trim() || null;
}

function optionalTime(body, key) {
  if (!(key in body) || body[key] === null || body[key] === '') return null;
  if (typeof body[key] !== 'string' || Number.isNaN(Date.parse(body[key])))
    throw validationError(key, 'Expected a date or time', 'datetime_parsing');
  return new Date(Date.parse(body[key])).toISOString();
}

function title(body) {
  if (typeof body.title !== 'string' || body.title.trim() === '')
    throw validationError('title', 'Title must not be empty', 'string_too_short');
  return body.title.trim().slice(0, 200);
}

function newStage(ctx, journey, body, orderIndex, status) {
  const stage = {
    id: newId('stg'),
    user_id: ctx.user.id,
    journey_id: journey.id,
    title: title(body),
    description: optionalText(body, 'description'),
    target_outcome: optionalText(body, 'target_outcome'),
    target_end_at: optionalTime(body, 'target_end_at'),
    status,
    order_index: orderIndex,
    created_at: nowIso(ctx.store),
  };
  ctx.store.stages.set(stage.id, stage);
  return stage;
}

function list(ctx) {
  const journeys = [...ctx.store.journeys.values()]
    .filter((j) => j.user_id === ctx.user.id && j.status !== 'archived')
    .reverse();
  const items = journeys.map((j) => summary(ctx.store, j));
  return json({
    journeys: items,
    stats: {
      active_count: items.filter((j) => j.status === 'active').length,
      risk_count: items.filter((j) => j.risk_level === 'high').length,
      pending_checkin_count: items.reduce((n, j) => n + j.pending_checkin_count, 0),
      paused_count: items.filter((j) => j.status === 'paused').length,
    },
  });
}

function create(ctx) {
  const { body, store, user } = ctx;
  const category = body.category ?? null;
  if (category !== null && !CATEGORIES.includes(category))
    throw validationError('category', `Expected one of: ${CATEGORIES.join(', ')}`, 'enum');
  const journey = {
    id: newId('jny'),
    user_id: user.id,
    title: title(body),
    description: optionalText(body, 'description'),
    target_outcome: optionalText(body, 'target_outcome'),
    target_end_at: optionalTime(body, 'target_end_at'),
    category: category ?? undefined,
    status: 'active',
    created_at: nowIso(store),
  };
  store.journeys.set(journey.id, journey);
  if (body.generate_initial_stage === true) {
    const stage = newStage(
      ctx,
      journey,
      { title: 'Getting started', target_outcome: journey.target_outcome },
      0,
      'active',
    );
    createTask(store, user.id, {
      title: `Define the first small step for "${journey.title}"`,
      journey_id: journey.id,
      stage_id: stage.id,
      estimated_minutes: 10,
    });
  }
  return json(detail(ctx, journey), 201);
}

function detail(ctx, journey) {
  const s = summary(ctx.store, journey);
  return { ...s, stages: stagesOf(ctx.store, journey.id).map((st) => stageView(ctx.store, st, true)) };
}

function update(ctx) {
  const journey = ownJourney(ctx, ctx.params.id);
  const { body } = ctx;
  if ('title' in body) journey.title = title(body);
  for (const key of ['description', 'target_outcome']) if (key in body) journey[key] = optionalText(body, key);
  if ('target_end_at' in body) journey.target_end_at = optionalTime(body, 'target_end_at');
  return json(detail(ctx, journey));
}

function setStatus(ctx) {
  const journey = ownJourney(ctx, ctx.params.id);
  if (!JOURNEY_STATUSES.includes(ctx.body.status))
    throw validationError('status', `Expected one of: ${JOURNEY_STATUSES.join(', ')}`, 'enum');
  journey.status = ctx.body.status;
  return json(detail(ctx, journey));
}

function createStage(ctx) {
  const journey = ownJourney(ctx, ctx.params.id);
  const stages = stagesOf(ctx.store, journey.id);
  const status = stages.some((s) => s.status === 'active') ? 'upcoming' : 'active';
  return json(stageView(ctx.store, newStage(ctx, journey, ctx.body, stages.length, status), true), 201);
}

function updateStage(ctx) {
  const stage = ownStage(ctx, ctx.params.stage_id);
  const { body } = ctx;
  if ('title' in body) stage.title = title(body);
  for (const key of ['description', 'target_outcome']) if (key in body) stage[key] = optionalText(body, key);
  if ('target_end_at' in body) stage.target_end_at = optionalTime(body, 'target_end_at');
  if ('status' in body) {
    if (!STAGE_STATUSES.includes(body.status))
      throw validationError('status', `Expected one of: ${STAGE_STATUSES.join(', ')}`, 'enum');
    // One active stage per journey.
    if (body.status === 'active') {
      for (const other of stagesOf(ctx.store, stage.journey_id))
        if (other !== stage && other.status === 'active') other.status = 'paused';
    }
    stage.status = body.status;
  }
  return json(stageView(ctx.store, stage, true));
}

function createStageTask(ctx) {
  const stage = ownStage(ctx, ctx.params.stage_id);
  const fields = validateTaskFields(ctx.body, { creating: true });
  fields.journey_id = stage.journey_id;
  fields.stage_id = stage.id;
  const task = createTask(ctx.store, ctx.user.id, fields);
  return json(taskView(ctx.store, task), 201);
}

export function journeyRoutes() {
  return [
    compileRoute('GET', '/journeys', list),
    compileRoute('POST', '/journeys', create),
    compileRoute('PATCH', '/journeys/stages/:stage_id', updateStage),
    compileRoute('POST', '/journeys/stages/:stage_id/tasks', createStageTask),
    compileRoute('GET', '/journeys/:id', (ctx) => json(detail(ctx, ownJourney(ctx, ctx.params.id)))),
    compileRoute('PATCH', '/journeys/:id', update),
    compileRoute('POST', '/journeys/:id/status', setStatus),
    compileRoute('POST', '/journeys/:id/stages', createStage),
  ];
}

export { tasksOfJourney, pendingCheckins, latestRecordAt, progress };
