// Weekly review (focus trend, strategies, traits, stuck reasons, highlights, companion
// sessions, achievements) and the journey review, computed from the user's own data.
import { compileRoute } from '../http/router.mjs';
import { json, validationError } from '../http/reply.mjs';
import { newId, now, nowIso } from '../store/store.mjs';
import { localDate, addDays, zonedInstant } from '../store/timezone.mjs';
import { achievementsOf, evaluateAchievements } from '../store/achievements.mjs';
import { riskOf, tasksOfJourney, pendingCheckins, latestRecordAt, progress } from './journeys.mjs';
import { intQuery } from './tasks.mjs';
import { DEFAULT_TIME_ZONE } from './days.mjs';

const DAY_NAMES = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
const STRATEGIES = [
  {
    id: 'tiny_first_step',
    title: 'Start with a two-minute step',
    description: 'Open each task with a step you can finish in two minutes.',
  },
  { id: 'morning_focus', title: 'Protect a morning focus block', description: 'Plan one focus session before noon.' },
  {
    id: 'capture_then_return',
    title: 'Capture distractions, then return',
    description: 'Note a distracting thought in the inbox and go back to the step.',
  },
];
const STUCK_LABELS = {
  start_difficulty: 'Hard to start',
  distraction: 'Distraction',
  time_underestimate: 'Time underestimated',
  unclear_next_step: 'Next step unclear',
  overwhelmed: 'Overwhelmed',
};

function zoneOfUser(ctx) {
  return ctx.store.userTimezones.get(ctx.user.id) ?? DEFAULT_TIME_ZONE;
}

// Monday of the week `offset` weeks back, in the user's zone; [startMs, endMs) of that week.
export function weekWindow(nowMs, zone, offset) {
  const today = localDate(nowMs, zone);
  const weekday = (new Date(`${today}T00:00:00Z`).getUTCDay() + 6) % 7;
  const monday = addDays(today, -weekday - 7 * offset);
  const days = DAY_NAMES.map((_, i) => addDays(monday, i));
  return { days, startMs: zonedInstant(monday, '00:00', zone), endMs: zonedInstant(addDays(monday, 7), '00:00', zone) };
}

function inWindow(iso, w) {
  if (!iso) return false;
  const t = Date.parse(iso);
  return t >= w.startMs && t < w.endMs;
}

function weekOffset(ctx) {
  return intQuery(ctx.query, 'week_offset', 0, 0, 520);
}

function focusTrend(ctx, w, zone) {
  const minutes = new Map(w.days.map((d) => [d, 0]));
  for (const s of ctx.store.focusSessions.values()) {
    if (s.user_id !== ctx.user.id || !inWindow(s.started_at, w)) continue;
    const day = localDate(Date.parse(s.started_at), zone);
    minutes.set(day, (minutes.get(day) ?? 0) + Math.floor((s.focused_seconds ?? 0) / 60));
  }
  const daily = w.days.map((date, i) => ({ date, day_of_week: DAY_NAMES[i], focus_minutes: minutes.get(date) ?? 0 }));
  const best = daily.reduce((a, b) => (b.focus_minutes > a.focus_minutes ? b : a), daily[0]);
  return {
    daily_data: daily,
    peak_day: best.focus_minutes > 0 ? best.date : null,
    total_minutes: daily.reduce((n, d) => n + d.focus_minutes, 0),
  };
}

function strategies(ctx) {
  const applied = ctx.store.appliedStrategies.get(ctx.user.id) ?? new Set();
  return STRATEGIES.map((s) => ({ ...s, is_applied: applied.has(s.id) }));
}

function stuckReasons(ctx, w) {
  const logs = ctx.store.stuckLogs.filter((l) => l.user_id === ctx.user.id && inWindow(l.created_at, w));
  const counts = new Map();
  for (const l of logs) counts.set(l.reason, (counts.get(l.reason) ?? 0) + 1);
  return [...counts]
    .sort((a, b) => b[1] - a[1])
    .map(([reason, n]) => ({
      reason,
      label: STUCK_LABELS[reason] ?? reason,
      percentage: Math.round((n * 100) / logs.length),
    }));
}

function weekFigures(ctx, w) {
  const tasks = [...ctx.store.tasks.values()].filter((t) => t.user_id === ctx.user.id);
  const completed = tasks.filter((t) => t.status === 'completed' && inWindow(t.completed_at, w));
  const created = tasks.filter((t) => inWindow(t.created_at, w));
  const captures = [...ctx.store.inbox.values()].filter(
    (i) => i.user_id === ctx.user.id && inWindow(i.created_at, w),
  ).length;
  const records = tasks.reduce(
    (n, t) => n + (ctx.store.taskRecords.get(t.id) ?? []).filter((r) => inWindow(r.created_at, w)).length,
    0,
  );
  return { completed, created, captures, records };
}

const clamp = (n) => Math.max(0, Math.min(100, Math.round(n)));

function traitRadar(figures, trend) {
  const radar = {
    quick_start: clamp(figures.created.length === 0 ? 0 : (figures.completed.length * 100) / figures.created.length),
    continuous_completion: clamp(trend.daily_data.filter((d) => d.focus_minutes > 0).length * (100 / 7)),
    time_on_track: clamp(
      figures.completed.filter(
        (t) => !t.scheduled_at || Date.parse(t.completed_at) <= Date.parse(t.scheduled_at) + 3600000,
      ).length * 20,
    ),
    thought_capture: clamp(figures.captures * 10),
    record_count: clamp(figures.records * 10),
  };
  const entries = Object.entries(radar);
  const strongest = entries.reduce((a, b) => (b[1] > a[1] ? b : a));
  const weakest = entries.reduce((a, b) => (b[1] < a[1] ? b : a));
  return { ...radar, strength: strongest[0], weakness: weakest[0] };
}

function highlights(figures, trend) {
  const out = [];
  if (figures.completed.length > 0)
    out.push({
      id: 'tasks_done',
      title: `${figures.completed.length} tasks done`,
      description: 'Every finished task counts.',
      icon: 'target',
      color: 'green',
    });
  if (trend.total_minutes > 0)
    out.push({
      id: 'focus_time',
      title: `${trend.total_minutes} focus minutes`,
      description: 'Time spent on one thing at a time.',
      icon: 'timer',
      color: 'blue',
    });
  if (figures.captures > 0)
    out.push({
      id: 'captures',
      title: `${figures.captures} thoughts captured`,
      description: 'Your inbox kept them for you.',
      icon: 'zap',
      color: 'purple',
    });
  return out;
}

function companionSessions(ctx, w) {
  return [...ctx.store.companionSessions.values()]
    .filter((s) => s.user_id === ctx.user.id && inWindow(s.started_at, w))
    .map((s) => {
      const count = (type) => s.events.filter((e) => e.payload_json?.record_type === type).length;
      return {
        session_id: s.id,
        mode: s.mode,
        started_at: s.started_at,
        ended_at: s.ended_at,
        final_summary: s.summaries.filter((x) => x.summary_type === 'final').at(-1)?.content ?? null,
        running_summary: s.summaries.filter((x) => x.summary_type === 'running').at(-1)?.content ?? null,
        focus_arc: null,
        progress_signal_count: count('progress_signal'),
        friction_signal_count: count('friction_signal'),
        attention_shift_count: count('attention_shift'),
        trajectory_segments: s.events
          .filter((e) => e.payload_json?.record_type === 'trajectory_segment')
          .map((e) => ({ title: e.content, created_at: e.created_at })),
      };
    });
}

// Achievements unlocked since the last weekly review reply are "new" exactly once.
function newAchievements(ctx) {
  evaluateAchievements(ctx.store, ctx.user.id);
  const seen = ctx.store.announcedAchievements.get(ctx.user.id) ?? new Set();
  const fresh = achievementsOf(ctx.store, ctx.user.id).filter((a) => a.is_unlocked && !seen.has(a.id));
  for (const a of fresh) seen.add(a.id);
  ctx.store.announcedAchievements.set(ctx.user.id, seen);
  return fresh;
}

function weekly(ctx) {
  const zone = zoneOfUser(ctx);
  const w = weekWindow(now(ctx.store), zone, weekOffset(ctx));
  const trend = focusTrend(ctx, w, zone);
  const figures = weekFigures(ctx, w);
  return json({
    week_start: w.days[0],
    week_end: w.days[6],
    focus_trend: trend,
    strategy_suggestions: strategies(ctx),
    trait_radar: traitRadar(figures, trend),
    stuck_reasons: stuckReasons(ctx, w),
    highlights: highlights(figures, trend),
    companion_sessions: companionSessions(ctx, w),
    achievements: achievementsOf(ctx.store, ctx.user.id),
    total_focus_hours: Math.round((trend.total_minutes / 60) * 10) / 10,
    tasks_defeated: figures.completed.length,
    new_achievements: newAchievements(ctx),
  });
}

function part(fn) {
  return (ctx) => {
    const zone = zoneOfUser(ctx);
    const w = weekWindow(now(ctx.store), zone, weekOffset(ctx));
    return json(fn(ctx, w, zone));
  };
}

function journeyWeekly(ctx) {
  const zone = zoneOfUser(ctx);
  const weeks = [3, 2, 1, 0].map((o) => weekWindow(now(ctx.store), zone, o + weekOffset(ctx)));
  const journeys = [...ctx.store.journeys.values()].filter((j) => j.user_id === ctx.user.id && j.status !== 'archived');
  let checkinsDone = 0;
  let checkinsAll = 0;
  const items = journeys.map((j) => {
    const tasks = tasksOfJourney(ctx.store, j.id);
    const checkins = tasks.filter((t) => t.task_type === 'checkin');
    const done = checkins.filter((t) => t.status === 'completed').length;
    checkinsDone += done;
    checkinsAll += checkins.length;
    const latest = latestRecordAt(ctx.store, tasks);
    const risk = riskOf(ctx.store, j, tasks);
    const stage = [...ctx.store.stages.values()].find((s) => s.journey_id === j.id && s.status === 'active');
    return {
      id: j.id,
      title: j.title,
      status: j.status,
      risk_level: risk.level,
      risk_reason: risk.reason,
      latest_record_age_days: latest ? Math.floor((now(ctx.store) - Date.parse(latest)) / 86400000) : undefined,
      checkin_completion_rate: checkins.length ? done / checkins.length : 0,
      pending_checkin_count: pendingCheckins(ctx.store, tasks),
      progress_percent: progress(tasks),
      current_stage_title: stage?.title ?? null,
      trend_points: weeks.map((w) => ({
        week_start: w.days[0],
        action_completed_count: tasks.filter(
          (t) => t.task_type !== 'checkin' && t.status === 'completed' && inWindow(t.completed_at, w),
        ).length,
        checkin_completed_count: checkins.filter((t) => t.status === 'completed' && inWindow(t.completed_at, w)).length,
        checkin_total_count: checkins.filter((t) => inWindow(t.scheduled_at ?? t.created_at, w)).length,
      })),
    };
  });
  return json({
    has_data: items.length > 0,
    journeys: items,
    stats: {
      active_journeys: items.filter((j) => j.status === 'active').length,
      active_stages: [...ctx.store.stages.values()].filter((s) => s.user_id === ctx.user.id && s.status === 'active')
        .length,
      risk_journeys: items.filter((j) => j.risk_level === 'high').length,
      checkin_completion_rate: checkinsAll ? checkinsDone / checkinsAll : 0,
    },
  });
}

function applyStrategies(ctx) {
  const ids = ctx.body.strategy_ids;
  if (!Array.isArray(ids) || ids.some((id) => !STRATEGIES.some((s) => s.id === id))) {
    throw validationError('strategy_ids', 'Expected a list of known strategy ids', 'value_error');
  }
  const applied = ctx.store.appliedStrategies.get(ctx.user.id) ?? new Set();
  for (const id of ids) applied.add(id);
  ctx.store.appliedStrategies.set(ctx.user.id, applied);
  return json({ applied: [...applied] });
}

function createStuckLog(ctx) {
  const reason = ctx.body.reason;
  if (typeof reason !== 'string' || reason === '') throw validationError('reason', 'Expected a reason', 'string_type');
  const log = {
    id: newId('stk'),
    user_id: ctx.user.id,
    reason,
    task_id: ctx.body.task_id ?? null,
    created_at: nowIso(ctx.store),
  };
  ctx.store.stuckLogs.push(log);
  const { user_id: _u, ...view } = log;
  return json(view, 201);
}

function createFocusRecord(ctx) {
  const minutes = ctx.body.duration_minutes;
  if (!Number.isInteger(minutes) || minutes < 1 || minutes > 24 * 60)
    throw validationError('duration_minutes', 'Expected 1 to 1440 minutes', 'int_range');
  const at = now(ctx.store);
  const session = {
    id: newId('fcs'),
    user_id: ctx.user.id,
    status: 'completed',
    planned_duration_minutes: minutes,
    task_id: null,
    step_id: null,
    started_at: new Date(at - minutes * 60000).toISOString(),
    started_ms: at - minutes * 60000,
    paused_ms: 0,
    paused_at: null,
    stopped_at: at,
    ended_at: new Date(at).toISOString(),
    focused_seconds: minutes * 60,
  };
  ctx.store.focusSessions.set(session.id, session);
  evaluateAchievements(ctx.store, ctx.user.id);
  return json(
    { id: session.id, duration_minutes: minutes, started_at: session.started_at, ended_at: session.ended_at },
    201,
  );
}

function focusRecords(ctx) {
  const limit = intQuery(ctx.query, 'limit', 20, 1, 200);
  const offset = intQuery(ctx.query, 'offset', 0, 0, 1e9);
  const all = [...ctx.store.focusSessions.values()].filter((s) => s.user_id === ctx.user.id).reverse();
  return json({
    items: all.slice(offset, offset + limit).map((s) => ({
      id: s.id,
      status: s.status,
      task_id: s.task_id,
      started_at: s.started_at,
      ended_at: s.ended_at,
      duration_minutes: Math.floor((s.focused_seconds ?? 0) / 60),
    })),
    total: all.length,
  });
}

export function reviewRoutes() {
  return [
    compileRoute('GET', '/review/weekly', weekly),
    compileRoute('GET', '/review/journeys/weekly', journeyWeekly),
    compileRoute('POST', '/review/strategy-suggestions/apply', applyStrategies),
    compileRoute('GET', '/review/strategy-suggestions', (ctx) => json({ suggestions: strategies(ctx) })),
    compileRoute(
      'GET',
      '/review/focus-trend',
      part((ctx, w, zone) => focusTrend(ctx, w, zone)),
    ),
    compileRoute(
      'GET',
      '/review/trait-radar',
      part((ctx, w, zone) => traitRadar(weekFigures(ctx, w), focusTrend(ctx, w, zone))),
    ),
    compileRoute(
      'GET',
      '/review/stuck-reasons',
      part((ctx, w) => ({ reasons: stuckReasons(ctx, w) })),
    ),
    compileRoute(
      'GET',
      '/review/highlights',
      part((ctx, w, zone) => ({ highlights: highlights(weekFigures(ctx, w), focusTrend(ctx, w, zone)) })),
    ),
    compileRoute('POST', '/review/stuck-logs', createStuckLog),
    compileRoute('GET', '/review/achievements', (ctx) =>
      json({ achievements: achievementsOf(ctx.store, ctx.user.id) }),
    ),
    compileRoute('POST', '/review/focus-sessions', createFocusRecord),
    compileRoute('GET', '/review/focus-sessions', focusRecords),
  ];
}
