// Focus sessions on one step, with pause and resume, step completion, distractions and the
// "stuck" choices.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, HttpError, validationError } from '../http/reply.mjs';
import { newId, now, nowIso } from '../store/store.mjs';
import { ownTask, findStep, applyTaskChanges, touchTask, newSubstep } from '../store/tasks.mjs';
import { getPreferences } from '../store/preferences.mjs';
import { evaluateAchievements } from '../store/achievements.mjs';
import { intQuery } from './tasks.mjs';

const STUCK_ACTIONS = {
  retry: 'start_difficulty',
  custom_timer: 'time_underestimate',
  break_down: 'unclear_next_step',
  pause_reschedule: 'overwhelmed',
};

function ownSession(ctx, id) {
  const s = ctx.store.focusSessions.get(id);
  if (!s || s.user_id !== ctx.user.id) throw new HttpError(404, 'focus_session_not_found');
  return s;
}

// Seconds focused so far: running time minus pauses.
export function elapsedSeconds(session, at) {
  const end = session.status === 'active' ? at : (session.stopped_at ?? at);
  return Math.max(0, Math.floor((end - session.started_ms - session.paused_ms) / 1000));
}

function stop(store, session, status) {
  const at = now(store);
  if (session.status === 'active') session.stopped_at = at;
  session.focused_seconds = elapsedSeconds(session, at);
  session.status = status;
  session.ended_at = nowIso(store);
}

function sessionView(store, s) {
  const task = s.task_id ? store.tasks.get(s.task_id) : null;
  const steps = task ? [...task.steps].sort((a, b) => a.order - b.order) : [];
  const current = steps.find((x) => x.id === s.step_id) ?? null;
  const next =
    steps.find((x) => !x.is_completed && x.id !== s.step_id && (!current || x.order > current.order)) ?? null;
  return {
    session: {
      id: s.id,
      status: s.status,
      planned_duration_minutes: s.planned_duration_minutes,
      task_id: s.task_id,
      step_id: s.step_id,
      started_at: s.started_at,
    },
    remaining_seconds: Math.max(0, s.planned_duration_minutes * 60 - elapsedSeconds(s, now(store))),
    task_title: task?.title,
    current_step_title: current?.title,
    current_step_estimated_minutes: current?.estimated_minutes ?? undefined,
    next_step_title: next?.title,
    next_step_estimated_minutes: next?.estimated_minutes ?? undefined,
  };
}

function openSessions(ctx) {
  return [...ctx.store.focusSessions.values()].filter(
    (s) => s.user_id === ctx.user.id && (s.status === 'active' || s.status === 'paused'),
  );
}

function start(ctx) {
  const { store, user, body } = ctx;
  let task = null;
  let stepId = null;
  if (body.task_id !== undefined && body.task_id !== null) {
    task = ownTask(store, user.id, body.task_id);
    if (body.step_id !== undefined && body.step_id !== null) stepId = findStep(task, body.step_id).id;
    else stepId = [...task.steps].sort((a, b) => a.order - b.order).find((s) => !s.is_completed)?.id ?? null;
  } else if (body.step_id !== undefined && body.step_id !== null) {
    throw validationError('task_id', 'A step needs its task', 'missing');
  }
  // One running session at a time: older ones are interrupted.
  for (const s of openSessions(ctx)) stop(store, s, 'interrupted');
  const minutes = body.planned_duration_minutes ?? getPreferences(store, user.id).focus_duration_minutes;
  if (!Number.isInteger(minutes) || minutes < 1 || minutes > 240)
    throw validationError('planned_duration_minutes', 'Expected 1 to 240 minutes', 'int_range');
  const session = {
    id: newId('fcs'),
    user_id: user.id,
    status: 'active',
    planned_duration_minutes: minutes,
    task_id: task?.id ?? null,
    step_id: stepId,
    started_at: nowIso(store),
    started_ms: now(store),
    paused_ms: 0,
    paused_at: null,
    stopped_at: null,
    ended_at: null,
    focused_seconds: 0,
  };
  store.focusSessions.set(session.id, session);
  if (task && task.status === 'active') applyTaskChanges(store, task, { status: 'in_progress' });
  return json(sessionView(store, session), 201);
}

function active(ctx) {
  const open = openSessions(ctx).sort((a, b) => b.started_ms - a.started_ms)[0];
  return json(open ? sessionView(ctx.store, open) : null);
}

function pause(ctx) {
  const s = ownSession(ctx, ctx.params.id);
  if (s.status === 'active') {
    s.status = 'paused';
    s.paused_at = now(ctx.store);
    s.stopped_at = s.paused_at;
  } else if (s.status !== 'paused') throw new HttpError(409, 'focus_session_not_running');
  return json(sessionView(ctx.store, s));
}

function resume(ctx) {
  const s = ownSession(ctx, ctx.params.id);
  if (s.status === 'paused') {
    s.paused_ms += now(ctx.store) - s.paused_at;
    s.paused_at = null;
    s.stopped_at = null;
    s.status = 'active';
  } else if (s.status !== 'active') throw new HttpError(409, 'focus_session_not_running');
  return json(sessionView(ctx.store, s));
}

function end(ctx) {
  const s = ownSession(ctx, ctx.params.id);
  const completed = ctx.query.get('completed') !== 'false';
  if (s.status === 'active' || s.status === 'paused') {
    if (s.status === 'paused') s.stopped_at = s.paused_at;
    stop(ctx.store, s, completed ? 'completed' : 'interrupted');
    evaluateAchievements(ctx.store, ctx.user.id);
  }
  return json(sessionView(ctx.store, s));
}

function completeStep(ctx) {
  const { store, user, body } = ctx;
  const s = ownSession(ctx, body.focus_session_id);
  if (!s.task_id) throw new HttpError(409, 'focus_session_has_no_task');
  const task = ownTask(store, user.id, s.task_id);
  const step = findStep(task, body.step_id ?? s.step_id);
  step.is_completed = true;
  step.updated_at = nowIso(store);
  touchTask(store, task);
  if (s.status === 'active' || s.status === 'paused') stop(store, s, 'completed');
  const visible = task.steps.filter((x) => x.min_density <= task.density);
  const next = [...visible].sort((a, b) => a.order - b.order).find((x) => !x.is_completed) ?? null;
  const taskCompleted = next === null;
  if (taskCompleted) applyTaskChanges(store, task, { status: 'completed' });
  evaluateAchievements(store, user.id);
  return json({
    task_completed: taskCompleted,
    celebration_message: taskCompleted ? `"${task.title}" is done. Well played!` : `Step done: ${step.title}`,
    next_step_id: next?.id ?? null,
    next_step_title: next?.title ?? null,
  });
}

function createDistraction(ctx) {
  const { store, user, body } = ctx;
  if (typeof body.content !== 'string' || body.content.trim() === '')
    throw validationError('content', 'Content must not be empty', 'string_too_short');
  if (body.focus_session_id !== undefined && body.focus_session_id !== null) ownSession(ctx, body.focus_session_id);
  const item = {
    id: newId('dst'),
    user_id: user.id,
    content: body.content.trim().slice(0, 2000),
    focus_session_id: body.focus_session_id ?? null,
    is_processed: false,
    created_at: nowIso(store),
  };
  store.distractions.set(item.id, item);
  const { user_id: _u, ...view } = item;
  return json(view, 201);
}

function listDistractions(ctx) {
  const include = ctx.query.get('include_processed') === 'true';
  const limit = intQuery(ctx.query, 'limit', 50, 1, 200);
  const offset = intQuery(ctx.query, 'offset', 0, 0, 1e9);
  const all = [...ctx.store.distractions.values()]
    .filter((d) => d.user_id === ctx.user.id && (include || !d.is_processed))
    .reverse();
  return json({ items: all.slice(offset, offset + limit).map(({ user_id: _u, ...rest }) => rest), total: all.length });
}

function ownDistraction(ctx) {
  const d = ctx.store.distractions.get(ctx.params.id);
  if (!d || d.user_id !== ctx.user.id) throw new HttpError(404, 'distraction_not_found');
  return d;
}

function stuck(ctx) {
  const { store, user, body } = ctx;
  if (!(body.action in STUCK_ACTIONS))
    throw validationError('action', `Expected one of: ${Object.keys(STUCK_ACTIONS).join(', ')}`, 'enum');
  const s = body.focus_session_id ? ownSession(ctx, body.focus_session_id) : null;
  const taskId = body.task_id ?? s?.task_id ?? null;
  const task = taskId ? ownTask(store, user.id, taskId) : null;
  store.stuckLogs.push({
    user_id: user.id,
    reason: STUCK_ACTIONS[body.action],
    action: body.action,
    task_id: task?.id ?? null,
    created_at: nowIso(store),
  });
  let message = 'Take a breath and try again.';
  if (body.action === 'custom_timer' && s) {
    const minutes = body.custom_minutes ?? 5;
    if (!Number.isInteger(minutes) || minutes < 1 || minutes > 240)
      throw validationError('custom_minutes', 'Expected 1 to 240 minutes', 'int_range');
    s.planned_duration_minutes = Math.ceil(elapsedSeconds(s, now(store)) / 60) + minutes;
    message = `Timer set: ${minutes} more minutes.`;
  } else if (body.action === 'break_down' && task) {
    const step = task.steps.find((x) => x.id === (body.step_id ?? s?.step_id));
    if (step && step.substeps.length === 0) {
      for (const title of [
        `Look at "${step.title}" for two minutes`,
        'Do the smallest visible piece',
        'Decide what comes next',
      ]) {
        step.substeps.push(newSubstep(store, { title }));
      }
      touchTask(store, task);
    }
    message = 'The step is broken into smaller pieces.';
  } else if (body.action === 'pause_reschedule') {
    if (s && s.status === 'active') {
      s.status = 'paused';
      s.paused_at = now(store);
      s.stopped_at = s.paused_at;
    }
    if (task && task.status !== 'completed') {
      applyTaskChanges(store, task, { scheduled_at: new Date(now(store) + 60 * 60 * 1000).toISOString() });
    }
    message = 'Paused; the task moved one hour later.';
  }
  return json({ action: body.action, message });
}

export function focusRoutes() {
  return [
    compileRoute('POST', '/focus/sessions', start),
    compileRoute('GET', '/focus/sessions/active', active),
    compileRoute('POST', '/focus/sessions/:id/pause', pause),
    compileRoute('POST', '/focus/sessions/:id/resume', resume),
    compileRoute('POST', '/focus/sessions/:id/end', end),
    compileRoute('POST', '/focus/steps/complete', completeStep),
    compileRoute('POST', '/focus/distractions', createDistraction),
    compileRoute('GET', '/focus/distractions', listDistractions),
    compileRoute('POST', '/focus/distractions/:id/process', (ctx) => {
      ownDistraction(ctx).is_processed = true;
      return noContent();
    }),
    compileRoute('DELETE', '/focus/distractions/:id', (ctx) => {
      ctx.store.distractions.delete(ownDistraction(ctx).id);
      return noContent();
    }),
    compileRoute('POST', '/focus/stuck', stuck),
  ];
}
