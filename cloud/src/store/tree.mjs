// Batch edits of the today/tomorrow task tree (the checklist text view). All operations of a
// request apply to a copy of the user's tasks; one bad operation refuses the whole request and
// nothing changes. An edit based on an older snapshot is answered as a conflict.
import { HttpError } from '../http/reply.mjs';
import { newId, now, nowIso } from './store.mjs';
import { bumpRevision, revisionText, newStep, newSubstep } from './tasks.mjs';
import { localDate, localTime, addDays, zonedInstant, isTimeText } from './timezone.mjs';
import { daySections } from './days.mjs';

const MAX_OPERATIONS = 2000;
const BUCKETS = ['today', 'tomorrow'];

function opError(index, msg) {
  return new HttpError(422, [{ loc: ['body', 'operations', index], msg, type: 'value_error' }]);
}

function text(value, index, field) {
  if (typeof value !== 'string' || value.trim() === '') throw opError(index, `${field} must be a non-empty text`);
  return value.trim();
}

function ref(value, index, field) {
  if (typeof value !== 'string' || value === '') throw opError(index, `${field} must be a reference`);
  return value;
}

function optionalRef(value, index, field) {
  if (value === null || value === undefined) return null;
  return ref(value, index, field);
}

// The working copy: tasks by id, and where every step and substep lives.
function workingCopy(store, userId) {
  const tasks = new Map();
  for (const task of store.tasks.values()) if (task.user_id === userId) tasks.set(task.id, structuredClone(task));
  return { tasks, refs: new Map(), unplaced: new Map(), created: new Set(), touched: new Set(), deleted: new Set() };
}

function resolve(work, reference) {
  return work.refs.get(reference) ?? reference;
}

function findTask(work, reference, index) {
  const task = work.tasks.get(resolve(work, reference));
  if (!task) throw opError(index, `unknown task reference ${reference}`);
  return task;
}

// Locates a step or substep: {task, step, parent} (parent null for a step directly under its
// task), or the created step not placed yet ({unplaced}).
function findStepNode(work, reference, index) {
  const id = resolve(work, reference);
  if (work.unplaced.has(id)) return { unplaced: work.unplaced.get(id) };
  for (const task of work.tasks.values()) {
    for (const step of task.steps) {
      if (step.id === id) return { task, step, parent: null };
      const sub = step.substeps.find((s) => s.id === id);
      if (sub) return { task, step: sub, parent: step };
    }
  }
  throw opError(index, `unknown step reference ${reference}`);
}

function detach(node) {
  if (node.unplaced) return;
  if (node.parent) node.parent.substeps = node.parent.substeps.filter((s) => s !== node.step);
  else node.task.steps = node.task.steps.filter((s) => s !== node.step);
}

function asStep(store, node) {
  if (Array.isArray(node.substeps)) return node;
  const step = newStep(store, { title: node.title, is_completed: node.is_completed }, 0);
  step.id = node.id;
  step.substeps = node.pendingSubsteps ?? [];
  return step;
}

function asSubstep(node, index) {
  const children = node.substeps ?? node.pendingSubsteps ?? [];
  if (children.length > 0) throw opError(index, 'a step with substeps cannot become a substep');
  return {
    id: node.id,
    title: node.title,
    is_completed: node.is_completed,
    min_density: node.min_density ?? 0,
    updated_at: node.updated_at,
  };
}

// The day a task is shown on: its start, else its planned day, else today.
function taskDay(task, zone, today) {
  if (task.scheduled_at) return localDate(Date.parse(task.scheduled_at), zone);
  return task.planned_date ?? today;
}

function setDay(task, day, zone) {
  if (task.scheduled_at) {
    const time = localTime(Date.parse(task.scheduled_at), zone);
    task.scheduled_at = new Date(zonedInstant(day, time, zone)).toISOString();
  } else {
    task.planned_date = day;
  }
}

function setCompleted(task, done, at) {
  if (done && task.status !== 'completed') {
    task.status = 'completed';
    task.completed_at = at;
  } else if (!done && task.status === 'completed') {
    task.status = 'active';
    task.completed_at = null;
  }
}

function applyOperation(store, userId, work, op, index, ctx) {
  const { zone, today, at } = ctx;
  if (!op || typeof op !== 'object') throw opError(index, 'operation must be an object');
  switch (op.type) {
    case 'create_task': {
      const tmp = ref(op.client_temp_id, index, 'client_temp_id');
      if (!BUCKETS.includes(op.bucket)) throw opError(index, 'bucket must be today or tomorrow');
      if (op.scheduled_time !== null && op.scheduled_time !== undefined && !isTimeText(op.scheduled_time))
        throw opError(index, 'scheduled_time must be HH:MM or null');
      const day = op.bucket === 'today' ? today : addDays(today, 1);
      const task = {
        id: newId('tsk'),
        user_id: userId,
        title: text(op.title, index, 'title'),
        description: null,
        status: 'active',
        task_type: 'action',
        scheduled_at: op.scheduled_time ? new Date(zonedInstant(day, op.scheduled_time, zone)).toISOString() : null,
        planned_date: op.scheduled_time ? null : day,
        completed_at: null,
        created_at: at,
        updated_at: at,
        estimated_minutes: null,
        must_do_today: false,
        density: 1,
        is_recurring: false,
        recurrence_cron: null,
        next_run_at: null,
        mva_step_id: null,
        inbox_item_id: null,
        journey_id: null,
        stage_id: null,
        position: ctx.nextPosition(),
        steps: [],
      };
      setCompleted(task, op.is_completed === true, at);
      work.tasks.set(task.id, task);
      work.refs.set(tmp, task.id);
      work.created.add(task.id);
      return;
    }
    case 'create_step': {
      const tmp = ref(op.client_temp_id, index, 'client_temp_id');
      const title = text(op.title, index, 'title');
      const parentRef = optionalRef(op.parent_step_ref, index, 'parent_step_ref');
      const taskRef = optionalRef(op.task_ref, index, 'task_ref');
      const node = {
        id: newId('stp'),
        title,
        is_completed: op.is_completed === true,
        updated_at: at,
        pendingSubsteps: [],
      };
      work.refs.set(tmp, node.id);
      if (parentRef) {
        const parent = findStepNode(work, parentRef, index);
        if (parent.parent) throw opError(index, 'parent_step_ref must name a step');
        const sub = newSubstep(store, { title, is_completed: node.is_completed });
        sub.id = node.id;
        if (parent.unplaced) {
          // A substep of a step created in this request: it travels with that step to the
          // place its "reorder_steps" gives it.
          parent.unplaced.pendingSubsteps.push(sub);
        } else {
          parent.step.substeps.push(sub);
          work.touched.add(parent.task.id);
        }
      } else if (taskRef) {
        const task = findTask(work, taskRef, index);
        const step = newStep(store, { title, is_completed: node.is_completed }, task.steps.length);
        step.id = node.id;
        task.steps.push(step);
        work.touched.add(task.id);
      } else {
        // Placed by the "reorder_steps" operation that lists it.
        work.unplaced.set(node.id, node);
      }
      return;
    }
    case 'delete_task': {
      const task = findTask(work, ref(op.task_ref, index, 'task_ref'), index);
      work.tasks.delete(task.id);
      work.deleted.add(task.id);
      return;
    }
    case 'delete_step': {
      const node = findStepNode(work, ref(op.step_ref, index, 'step_ref'), index);
      if (node.unplaced) work.unplaced.delete(node.unplaced.id);
      else {
        detach(node);
        if (node.task.mva_step_id === node.step.id) node.task.mva_step_id = null;
        work.touched.add(node.task.id);
      }
      return;
    }
    case 'update_task': {
      const task = findTask(work, ref(op.task_ref, index, 'task_ref'), index);
      if (op.title !== undefined) task.title = text(op.title, index, 'title');
      if (op.is_completed !== undefined) setCompleted(task, op.is_completed === true, at);
      if (op.scheduled_time !== undefined) {
        const day = taskDay(task, zone, today);
        if (op.scheduled_time === null) {
          task.scheduled_at = null;
          task.planned_date = day;
        } else {
          if (!isTimeText(op.scheduled_time)) throw opError(index, 'scheduled_time must be HH:MM or null');
          task.scheduled_at = new Date(zonedInstant(day, op.scheduled_time, zone)).toISOString();
          task.planned_date = null;
        }
      }
      work.touched.add(task.id);
      return;
    }
    case 'update_step': {
      const node = findStepNode(work, ref(op.step_ref, index, 'step_ref'), index);
      const step = node.unplaced ?? node.step;
      if (op.title !== undefined) step.title = text(op.title, index, 'title');
      if (op.is_completed !== undefined) step.is_completed = op.is_completed === true;
      step.updated_at = at;
      if (node.task) work.touched.add(node.task.id);
      return;
    }
    case 'move_step': {
      const node = findStepNode(work, ref(op.step_ref, index, 'step_ref'), index);
      const parentRef = optionalRef(op.parent_step_ref, index, 'parent_step_ref');
      const taskRef = optionalRef(op.task_ref, index, 'task_ref');
      const moving = node.unplaced ?? node.step;
      if (parentRef) {
        const parent = findStepNode(work, parentRef, index);
        if (parent.unplaced || parent.parent) throw opError(index, 'parent_step_ref must name a placed step');
        if (parent.step === moving) throw opError(index, 'a step cannot be its own parent');
        if (taskRef && findTask(work, taskRef, index) !== parent.task)
          throw opError(index, 'parent step belongs to another task');
        const sub = asSubstep(moving, index);
        detach(node);
        if (node.unplaced) work.unplaced.delete(moving.id);
        sub.updated_at = at;
        parent.step.substeps.push(sub);
        work.touched.add(parent.task.id);
      } else {
        if (!taskRef) throw opError(index, 'task_ref or parent_step_ref is required');
        const task = findTask(work, taskRef, index);
        detach(node);
        if (node.unplaced) work.unplaced.delete(moving.id);
        const step = asStep(store, moving);
        step.updated_at = at;
        step.order = task.steps.length;
        task.steps.push(step);
        work.touched.add(task.id);
      }
      if (node.task) work.touched.add(node.task.id);
      return;
    }
    case 'reorder_tasks': {
      if (!BUCKETS.includes(op.bucket)) throw opError(index, 'bucket must be today or tomorrow');
      if (!Array.isArray(op.task_refs)) throw opError(index, 'task_refs must be a list');
      const day = op.bucket === 'today' ? today : addDays(today, 1);
      const tasks = op.task_refs.map((r) => findTask(work, ref(r, index, 'task_refs'), index));
      if (new Set(tasks).size !== tasks.length) throw opError(index, 'task_refs lists a task twice');
      for (const task of tasks) {
        if (task.status !== 'completed' && taskDay(task, zone, today) !== day) setDay(task, day, zone);
        task.position = ctx.nextPosition();
        work.touched.add(task.id);
      }
      return;
    }
    case 'reorder_steps': {
      if (!Array.isArray(op.step_refs)) throw opError(index, 'step_refs must be a list');
      const parentRef = optionalRef(op.parent_step_ref, index, 'parent_step_ref');
      let owner;
      let list;
      if (parentRef) {
        const parent = findStepNode(work, parentRef, index);
        if (parent.unplaced || parent.parent) throw opError(index, 'parent_step_ref must name a placed step');
        owner = parent.task;
        list = parent.step.substeps;
      } else {
        owner = findTask(work, ref(op.task_ref, index, 'task_ref'), index);
        list = owner.steps;
      }
      const ordered = op.step_refs.map((r) => {
        const id = resolve(work, ref(r, index, 'step_refs'));
        if (work.unplaced.has(id)) {
          const fresh = work.unplaced.get(id);
          work.unplaced.delete(id);
          if (parentRef) return { ...asSubstep(fresh, index), updated_at: at };
          const step = asStep(store, fresh);
          step.updated_at = at;
          return step;
        }
        const found = list.find((s) => s.id === id);
        if (!found) throw opError(index, `step ${r} is not in this list`);
        return found;
      });
      if (new Set(ordered.map((s) => s.id)).size !== ordered.length)
        throw opError(index, 'step_refs lists a step twice');
      const rest = list.filter((s) => !ordered.includes(s));
      const next = [...ordered, ...rest];
      if (!parentRef) next.forEach((s, i) => (s.order = i));
      list.splice(0, list.length, ...next);
      work.touched.add(owner.id);
      return;
    }
    default:
      throw opError(index, `unknown operation type ${op.type}`);
  }
}

// Applies one TreeMutationRequest for a user; returns the reply.
export function batchTreeMutate(store, userId, request, zone) {
  const current = revisionText(store, userId);
  if (request.base_snapshot_at !== current) {
    return {
      status: 'conflict',
      snapshot: daySections(store, userId, zone),
      conflict: { message: 'The tasks changed since this view was loaded.', server_snapshot_at: current },
      server_snapshot_at: current,
    };
  }
  const operations = request.operations;
  if (!Array.isArray(operations))
    throw new HttpError(422, [{ loc: ['body', 'operations'], msg: 'Expected a list', type: 'list_type' }]);
  if (operations.length > MAX_OPERATIONS)
    throw new HttpError(422, [
      { loc: ['body', 'operations'], msg: `At most ${MAX_OPERATIONS} operations`, type: 'too_long' },
    ]);

  const work = workingCopy(store, userId);
  let position = Math.max(0, ...[...store.tasks.values()].map((t) => t.position));
  const ctx = { zone, today: localDate(now(store), zone), at: nowIso(store), nextPosition: () => (position += 1) };
  operations.forEach((op, index) => applyOperation(store, userId, work, op, index, ctx));
  if (work.unplaced.size > 0) {
    throw new HttpError(422, [
      { loc: ['body', 'operations'], msg: 'a created step was never placed', type: 'value_error' },
    ]);
  }

  for (const id of work.deleted) {
    store.tasks.delete(id);
    store.taskRecords.delete(id);
  }
  for (const [id, task] of work.tasks) {
    if (work.touched.has(id) || work.created.has(id)) {
      task.updated_at = ctx.at;
      store.tasks.set(id, task);
    }
  }
  if (operations.length > 0) bumpRevision(store, userId);
  const snapshot = daySections(store, userId, zone);
  return {
    status: 'applied',
    snapshot,
    server_snapshot_at: snapshot.server_snapshot_at,
    id_map: Object.fromEntries(work.refs),
  };
}
