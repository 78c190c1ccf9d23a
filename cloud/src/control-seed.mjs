// Seeding of the resource groups beyond users and tasks: inbox items, notifications, journeys
// (with stages and their tasks) and paired devices (with the runs asked of them).
import { HttpError } from './http/reply.mjs';
import { newId, nowIso } from './store/store.mjs';
import { createTask, validateTaskFields } from './store/tasks.mjs';

export function seedExtras(store, body, userOf) {
  const out = { inbox: [], notifications: [], journeys: [], devices: [] };
  for (const spec of body.inbox ?? []) {
    const user = userOf(spec.user);
    if (typeof spec.content !== 'string' || spec.content.trim() === '')
      throw new HttpError(422, 'inbox items need content');
    const item = {
      id: newId('inb'),
      user_id: user.id,
      content: spec.content,
      category: spec.category ?? 'pending',
      source: spec.source ?? 'text',
      voice_transcript: spec.voice_transcript ?? null,
      task_id: null,
      processed: spec.processed === true,
      created_at: nowIso(store),
      updated_at: nowIso(store),
    };
    store.inbox.set(item.id, item);
    out.inbox.push({ id: item.id });
  }
  for (const spec of body.notifications ?? []) {
    const user = userOf(spec.user);
    const n = {
      id: newId('ntf'),
      user_id: user.id,
      type: spec.type ?? 'message',
      title: spec.title ?? 'Notification',
      message: spec.message ?? null,
      payload: spec.payload ?? {},
      is_read: spec.is_read === true,
      created_at: nowIso(store),
    };
    store.notifications.set(n.id, n);
    out.notifications.push({ id: n.id });
  }
  for (const spec of body.journeys ?? []) {
    const user = userOf(spec.user);
    const journey = {
      id: newId('jny'),
      user_id: user.id,
      title: spec.title ?? 'Journey',
      description: spec.description ?? null,
      target_outcome: spec.target_outcome ?? null,
      target_end_at: spec.target_end_at ?? null,
      category: spec.category,
      status: spec.status ?? 'active',
      created_at: nowIso(store),
    };
    store.journeys.set(journey.id, journey);
    const stages = [];
    for (const [i, st] of (spec.stages ?? []).entries()) {
      const stage = {
        id: newId('stg'),
        user_id: user.id,
        journey_id: journey.id,
        title: st.title ?? `Stage ${i + 1}`,
        description: st.description ?? null,
        target_outcome: st.target_outcome ?? null,
        target_end_at: st.target_end_at ?? null,
        status: st.status ?? (i === 0 ? 'active' : 'upcoming'),
        order_index: i,
        created_at: nowIso(store),
      };
      store.stages.set(stage.id, stage);
      const taskIds = (st.tasks ?? []).map((t) => {
        const fields = validateTaskFields(t, { creating: true });
        return createTask(store, user.id, { ...fields, journey_id: journey.id, stage_id: stage.id }).id;
      });
      stages.push({ id: stage.id, task_ids: taskIds });
    }
    out.journeys.push({ id: journey.id, stages });
  }
  for (const spec of body.devices ?? []) {
    const user = userOf(spec.user);
    const device = {
      id: newId('dev'),
      user_id: user.id,
      name: typeof spec.name === 'string' && spec.name.trim() ? spec.name.trim() : 'Device',
      status: spec.status ?? 'online',
      platform: spec.platform ?? 'linux',
      device_family: spec.device_family ?? 'desktop',
      client_version: spec.client_version ?? null,
      fingerprint: null,
      capability_counts: { skills: 0, mcp_servers: 0 },
      last_seen_at: nowIso(store),
      created_at: nowIso(store),
      token_digest: null,
    };
    store.devices.set(device.id, device);
    // Runs as the device's owner asks them: each waits for approval.
    const runs = (spec.runs ?? []).map((r) => {
      const run = {
        id: newId('run'),
        user_id: user.id,
        device_id: device.id,
        run_type: typeof r.run_type === 'string' ? r.run_type : 'command',
        status: 'approval_required',
        created_at: nowIso(store),
        started_at: null,
        completed_at: null,
        request_payload: r.request_payload ?? {},
        response_payload: {
          approval: {
            kind: r.run_type ?? 'command',
            summary: `Allow ${r.run_type ?? 'command'} on ${device.name}?`,
            details: r.request_payload ?? {},
          },
        },
      };
      store.deviceRuns.set(run.id, run);
      return run.id;
    });
    out.devices.push({ id: device.id, run_ids: runs });
  }
  return out;
}
