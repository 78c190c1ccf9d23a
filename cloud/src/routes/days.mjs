// Day views: today, tomorrow, the overdue list, day sections, and the reschedule and
// optimise proposals.
import { compileRoute } from '../http/router.mjs';
import { json, HttpError, validationError, queryValidationError } from '../http/reply.mjs';
import { now } from '../store/store.mjs';
import { isValidTimeZone, localDate, localParts, zonedInstant, addDays } from '../store/timezone.mjs';
import { todayReply, tomorrowReply, overdueReply, daySections, tasksOfDay, listItem } from '../store/days.mjs';
import { ownTask, applyTaskChanges } from '../store/tasks.mjs';
import { batchTreeMutate } from '../store/tree.mjs';

export const DEFAULT_TIME_ZONE = 'Asia/Shanghai';

// The zone of a day view: the "timezone" query key, else the zone the user last asked with,
// else the default. The zone given is remembered for views that take none (overdue).
export function zoneOf(ctx) {
  const given = ctx.query.get('timezone');
  if (given !== null && given !== '') {
    if (!isValidTimeZone(given)) throw queryValidationError('timezone', 'Unknown IANA time zone', 'value_error');
    ctx.store.userTimezones.set(ctx.user.id, given);
    return given;
  }
  return ctx.store.userTimezones.get(ctx.user.id) ?? DEFAULT_TIME_ZONE;
}

function today(ctx) {
  return json(todayReply(ctx.store, ctx.user.id, zoneOf(ctx)));
}

function tomorrow(ctx) {
  return json(tomorrowReply(ctx.store, ctx.user.id, zoneOf(ctx)));
}

function overdue(ctx) {
  return json(overdueReply(ctx.store, ctx.user.id, zoneOf(ctx)));
}

function sections(ctx) {
  return json(daySections(ctx.store, ctx.user.id, zoneOf(ctx)));
}

const DAY_START = 9 * 60;
const DAY_END = 22 * 60;
const SLOT = 30;

// Proposed start times for `tasks` in order: from the next half hour (not before 09:00),
// each task taking its estimate rounded up to half hours; past 22:00 the plan continues
// the next day at 09:00.
export function planSlots(tasks, nowMs, zone) {
  const p = localParts(nowMs, zone);
  let date = localDate(nowMs, zone);
  let minute = Math.max(DAY_START, Math.ceil((p.hour * 60 + p.minute + 1) / SLOT) * SLOT);
  const out = [];
  for (const task of tasks) {
    const length = Math.max(SLOT, Math.ceil((task.estimated_minutes ?? SLOT) / SLOT) * SLOT);
    if (minute + length > DAY_END) {
      date = addDays(date, 1);
      minute = DAY_START;
    }
    const hh = String(Math.floor(minute / 60)).padStart(2, '0');
    const mm = String(minute % 60).padStart(2, '0');
    out.push({ task, scheduled_at: new Date(zonedInstant(date, `${hh}:${mm}`, zone)).toISOString() });
    minute += length;
  }
  return out;
}

function previewItems(ctx, plan, zone) {
  return plan.map(({ task, scheduled_at }) => ({
    ...listItem(ctx.store, { ...task, scheduled_at }, zone),
    scheduled_at,
    time_label: localTimeLabel(scheduled_at, zone),
  }));
}

function localTimeLabel(iso, zone) {
  const p = localParts(Date.parse(iso), zone);
  return `${String(p.hour).padStart(2, '0')}:${String(p.minute).padStart(2, '0')}`;
}

// Applies confirmed times: every entry must name an own task and a valid time, or nothing
// changes.
function applyConfirmed(ctx, confirmed, zone) {
  if (!Array.isArray(confirmed)) throw validationError('confirmed_tasks', 'Expected a list', 'list_type');
  const changes = confirmed.map((entry, i) => {
    const id = entry?.id ?? entry?.task_id;
    if (typeof id !== 'string') throw validationError(`confirmed_tasks.${i}.id`, 'Expected a task id', 'string_type');
    const at = entry.scheduled_at;
    if (typeof at !== 'string' || Number.isNaN(Date.parse(at))) {
      throw validationError(`confirmed_tasks.${i}.scheduled_at`, 'Expected an ISO 8601 time', 'datetime_parsing');
    }
    return { task: ownTask(ctx.store, ctx.user.id, id), scheduled_at: new Date(Date.parse(at)).toISOString() };
  });
  for (const { task, scheduled_at } of changes) {
    applyTaskChanges(ctx.store, task, {
      scheduled_at,
      planned_date: null,
      ...(task.status === 'deferred' ? { status: 'active' } : {}),
    });
  }
  return changes.map(({ task }) => listItem(ctx.store, task, zone));
}

function reschedule(ctx) {
  const zone = zoneOf(ctx);
  const { body } = ctx;
  if (Array.isArray(body.confirmed_tasks) && body.dry_run !== true) {
    const applied = applyConfirmed(ctx, body.confirmed_tasks, zone);
    return json({ preview_tasks: applied, message: `Rescheduled ${applied.length} tasks.` });
  }
  let tasks;
  if (Array.isArray(body.task_ids)) {
    tasks = body.task_ids.map((id, i) => {
      if (typeof id !== 'string') throw validationError(`task_ids.${i}`, 'Expected a task id', 'string_type');
      return ownTask(ctx.store, ctx.user.id, id);
    });
  } else {
    tasks = tasksOfDay(ctx.store, ctx.user.id, zone, 'overdue');
  }
  if (body.include_today_tasks === true) {
    for (const t of tasksOfDay(ctx.store, ctx.user.id, zone, 'today')) {
      if (t.status !== 'completed' && !tasks.includes(t)) tasks.push(t);
    }
  }
  const plan = planSlots(tasks, now(ctx.store), zone);
  if (body.dry_run === false) {
    for (const { task, scheduled_at } of plan) applyTaskChanges(ctx.store, task, { scheduled_at, planned_date: null });
  }
  return json({
    preview_tasks: previewItems(ctx, plan, zone),
    message: `${plan.length} tasks can be moved to new times.`,
  });
}

function optimize(ctx) {
  const zone = zoneOf(ctx);
  const { body } = ctx;
  if (Array.isArray(body.confirmed_tasks) && body.dry_run !== true) {
    const applied = applyConfirmed(ctx, body.confirmed_tasks, zone);
    return json({ preview_tasks: applied, message: `Updated ${applied.length} tasks.`, suggestions: [] });
  }
  if (body.date !== undefined && body.date !== null && body.date !== localDate(now(ctx.store), zone)) {
    throw new HttpError(400, 'only_today_can_be_optimized');
  }
  const open = tasksOfDay(ctx.store, ctx.user.id, zone, 'today').filter((t) => t.status !== 'completed');
  const ordered = [...open].sort(
    (a, b) =>
      Number(b.must_do_today) - Number(a.must_do_today) || (a.estimated_minutes ?? 30) - (b.estimated_minutes ?? 30),
  );
  const plan = planSlots(ordered, now(ctx.store), zone);
  if (body.dry_run === false) {
    for (const { task, scheduled_at } of plan) applyTaskChanges(ctx.store, task, { scheduled_at, planned_date: null });
  }
  const suggestions = [];
  if (ordered.some((t) => t.must_do_today)) suggestions.push('Must-do tasks come first.');
  if (ordered.length > 0) suggestions.push('Shorter tasks are placed early to build momentum.');
  return json({
    preview_tasks: previewItems(ctx, plan, zone),
    message: `${plan.length} tasks arranged for today.`,
    suggestions,
  });
}

function treeMutate(ctx) {
  const { body } = ctx;
  if (typeof body.base_snapshot_at !== 'string')
    throw validationError('base_snapshot_at', 'Expected the snapshot time the edit started from', 'string_type');
  let zone;
  if (body.timezone !== undefined && body.timezone !== null) {
    if (!isValidTimeZone(body.timezone)) throw validationError('timezone', 'Unknown IANA time zone', 'value_error');
    zone = body.timezone;
    ctx.store.userTimezones.set(ctx.user.id, zone);
  } else {
    zone = zoneOf(ctx);
  }
  return json(batchTreeMutate(ctx.store, ctx.user.id, body, zone));
}

export function dayRoutes() {
  return [
    compileRoute('GET', '/tasks/today', today),
    compileRoute('GET', '/tasks/tomorrow', tomorrow),
    compileRoute('GET', '/tasks/overdue', overdue),
    compileRoute('GET', '/tasks/day-sections', sections),
    compileRoute('POST', '/tasks/reschedule', reschedule),
    compileRoute('POST', '/tasks/optimize', optimize),
    compileRoute('POST', '/tasks/batch-tree-mutate', treeMutate),
  ];
}
