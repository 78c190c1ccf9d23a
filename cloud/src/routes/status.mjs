// Energy, the AI work indicator and crisis resources.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, validationError, queryValidationError } from '../http/reply.mjs';
import { now } from '../store/store.mjs';
import { localParts } from '../store/timezone.mjs';
import { zoneOf } from './days.mjs';

export function timeSlot(hour) {
  if (hour >= 5 && hour < 12) return 'morning';
  if (hour >= 12 && hour < 17) return 'afternoon';
  if (hour >= 17 && hour < 22) return 'evening';
  return 'night';
}

const SLOT_ENERGY = { morning: 'high', afternoon: 'medium', evening: 'medium', night: 'low' };

function energyStatus(ctx) {
  const zone = zoneOf(ctx);
  const slot = timeSlot(localParts(now(ctx.store), zone).hour);
  const mode = ctx.store.energyModes.get(ctx.user.id) ?? 'normal';
  return json({ energy_level: mode === 'low' ? 'low' : SLOT_ENERGY[slot], time_slot: slot, mode, timezone: zone });
}

function setMode(ctx) {
  if (ctx.body.mode !== 'normal' && ctx.body.mode !== 'low')
    throw validationError('mode', 'Expected normal or low', 'enum');
  ctx.store.energyModes.set(ctx.user.id, ctx.body.mode);
  return json({ mode: ctx.body.mode });
}

// The last step the user completed stands for the assistant's "recent work"; nothing runs in
// the background here, so current work is always null.
function aiStatus(ctx) {
  let recent = null;
  for (const task of ctx.store.tasks.values()) {
    if (task.user_id !== ctx.user.id) continue;
    for (const step of task.steps) {
      if (step.is_completed && (!recent || step.updated_at > recent.completed_at)) {
        recent = { task_id: task.id, step_title: step.title, completed_at: step.updated_at };
      }
    }
  }
  return json({ current_work: null, recent_completed_work: recent });
}

const CRISIS = {
  hotlines: [
    {
      type: 'hotline',
      name: '全国心理援助热线',
      description: '24小时心理危机干预热线',
      contact: '400-161-9995',
      icon: 'phone',
    },
    { type: 'hotline', name: '生命热线', description: '倾听、陪伴、支持', contact: '400-821-1215', icon: 'heart' },
  ],
  institutions: [
    {
      type: 'institution',
      name: '查找附近专业机构',
      description: '获取专业诊断和治疗',
      contact: 'https://www.bing.com/search?q=%E7%B2%BE%E7%A5%9E%E5%8D%AB%E7%94%9F%E4%B8%AD%E5%BF%83',
      icon: 'map-pin',
    },
  ],
  self_help_tips: [
    {
      type: 'self_help',
      name: 'Breathe slowly',
      description: 'Breathe in for four counts, out for six, five times.',
      contact: null,
      icon: 'wind',
    },
    {
      type: 'self_help',
      name: 'Step outside',
      description: 'A few minutes of fresh air can help.',
      contact: null,
      icon: 'trees',
    },
  ],
  disclaimer: 'These resources do not replace professional help. In an emergency call your local emergency number.',
};

const CRISIS_KINDS = ['hotline', 'institution', 'self_help'];

function crisisLog(ctx) {
  const kind = ctx.query.get('resource_clicked');
  if (kind !== null && !CRISIS_KINDS.includes(kind))
    throw queryValidationError('resource_clicked', 'Expected hotline, institution or self_help', 'enum');
  ctx.store.crisisLog ??= [];
  ctx.store.crisisLog.push({ kind, at: now(ctx.store) });
  return noContent();
}

export function statusRoutes() {
  return [
    compileRoute('GET', '/energy/status', energyStatus),
    compileRoute('GET', '/energy/mode', (ctx) => json({ mode: ctx.store.energyModes.get(ctx.user.id) ?? 'normal' })),
    compileRoute('PUT', '/energy/mode', setMode),
    compileRoute('GET', '/ai/status', aiStatus),
    // Crisis help must work for a visitor who is not signed in.
    compileRoute('GET', '/crisis', () => json(structuredClone(CRISIS)), { auth: false }),
    compileRoute('POST', '/crisis/log', crisisLog, { auth: false }),
  ];
}
