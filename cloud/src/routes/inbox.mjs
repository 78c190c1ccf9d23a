// The inbox: captured thoughts, their categories, and batch handling.
import { compileRoute } from '../http/router.mjs';
import { json, noContent, HttpError, validationError, queryValidationError } from '../http/reply.mjs';
import { newId, nowIso } from '../store/store.mjs';
import { intQuery } from './tasks.mjs';

const CATEGORIES = ['pending', 'task', 'reminder', 'idea'];
const SOURCES = ['text', 'voice', 'quick_capture'];
const CONTENT_MAX = 10000;

function view(item) {
  const { user_id: _u, ...rest } = item;
  return rest;
}

function own(ctx, id = ctx.params.id) {
  const item = ctx.store.inbox.get(id);
  if (!item || item.user_id !== ctx.user.id) throw new HttpError(404, 'inbox_item_not_found');
  return item;
}

function content(value) {
  if (typeof value !== 'string' || value.trim() === '')
    throw validationError('content', 'Content must not be empty', 'string_too_short');
  if (value.length > CONTENT_MAX)
    throw validationError('content', `At most ${CONTENT_MAX} characters`, 'string_too_long');
  return value.trim();
}

function category(value) {
  if (!CATEGORIES.includes(value))
    throw validationError('category', `Expected one of: ${CATEGORIES.join(', ')}`, 'enum');
  return value;
}

function create(ctx) {
  const { body, store, user } = ctx;
  const source = body.source ?? 'text';
  if (!SOURCES.includes(source)) throw validationError('source', `Expected one of: ${SOURCES.join(', ')}`, 'enum');
  const item = {
    id: newId('inb'),
    user_id: user.id,
    content: content(body.content),
    category: body.category === undefined ? 'pending' : category(body.category),
    source,
    voice_transcript: typeof body.voice_transcript === 'string' ? body.voice_transcript : null,
    task_id: null,
    processed: false,
    created_at: nowIso(store),
    updated_at: nowIso(store),
  };
  store.inbox.set(item.id, item);
  return json(view(item), 201);
}

function ownItems(ctx) {
  return [...ctx.store.inbox.values()].filter((i) => i.user_id === ctx.user.id).reverse();
}

function list(ctx) {
  const { query } = ctx;
  const cat = query.get('category');
  if (cat !== null && cat !== '' && !CATEGORIES.includes(cat))
    throw queryValidationError('category', 'Unknown category', 'enum');
  const includeProcessed = query.get('include_processed') === 'true';
  const limit = intQuery(query, 'limit', 100, 1, 500);
  const offset = intQuery(query, 'offset', 0, 0, 1e9);
  const all = ownItems(ctx);
  const shown = all.filter((i) => (includeProcessed || !i.processed) && (!cat || i.category === cat));
  return json({
    items: shown.slice(offset, offset + limit).map(view),
    unprocessed_count: all.filter((i) => !i.processed).length,
  });
}

function update(ctx) {
  const item = own(ctx);
  const { body } = ctx;
  if ('content' in body) item.content = content(body.content);
  if ('category' in body) item.category = category(body.category);
  if ('processed' in body) {
    if (typeof body.processed !== 'boolean') throw validationError('processed', 'Expected a boolean', 'bool_type');
    item.processed = body.processed;
  }
  item.updated_at = nowIso(ctx.store);
  return json(view(item));
}

function remove(ctx) {
  ctx.store.inbox.delete(own(ctx).id);
  return noContent();
}

function stats(ctx) {
  const all = ownItems(ctx);
  const byCategory = Object.fromEntries(
    CATEGORIES.map((c) => [c, all.filter((i) => i.category === c && !i.processed).length]),
  );
  return json({
    total: all.length,
    unprocessed_count: all.filter((i) => !i.processed).length,
    by_category: byCategory,
  });
}

function batch(ctx) {
  const { body } = ctx;
  if (!Array.isArray(body.item_ids) || body.item_ids.some((id) => typeof id !== 'string'))
    throw validationError('item_ids', 'Expected a list of ids', 'list_type');
  const items = body.item_ids.map((id) => own(ctx, id));
  const action = body.action;
  if (action === 'delete') for (const item of items) ctx.store.inbox.delete(item.id);
  else if (action === 'mark_processed') for (const item of items) item.processed = true;
  else if (typeof action === 'string' && action.startsWith('categorize:') && CATEGORIES.includes(action.slice(11))) {
    for (const item of items) item.category = action.slice(11);
  } else throw validationError('action', 'Expected delete, mark_processed or categorize:<category>', 'enum');
  return json({ affected: items.length });
}

export function inboxRoutes() {
  return [
    compileRoute('POST', '/inbox', create),
    compileRoute('GET', '/inbox', list),
    compileRoute('GET', '/inbox/stats', stats),
    compileRoute('POST', '/inbox/batch', batch),
    compileRoute('GET', '/inbox/:id', (ctx) => json(view(own(ctx)))),
    compileRoute('PATCH', '/inbox/:id', update),
    compileRoute('DELETE', '/inbox/:id', remove),
  ];
}
