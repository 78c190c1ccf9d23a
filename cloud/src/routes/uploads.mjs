// Uploads: stored files (avatars), ingested attachments with their job, and short-lived signed
// links to read a stored file back.
import { createHmac } from 'node:crypto';
import { compileRoute } from '../http/router.mjs';
import { json, HttpError, queryValidationError, readRawBody } from '../http/reply.mjs';
import { parseMultipart } from '../http/multipart.mjs';
import { isLoopbackHost } from '../http/origins.mjs';
import { newId, now, nowIso } from '../store/store.mjs';
import { sameToken } from '../security/tokens.mjs';

const MAX_UPLOAD = 10 * 1024 * 1024;

// Keeps a file name to plain characters so it is safe inside a path and a header.
export function safeFilename(name) {
  const base = String(name ?? '')
    .split(/[\\/]/)
    .pop();
  const clean = base
    .replace(/[^\w.\- ]+/g, '_')
    .replace(/^\.+/, '')
    .trim()
    .slice(0, 120);
  return clean || 'file';
}

async function readFile(ctx) {
  const { fields, files } = parseMultipart(await readRawBody(ctx.req, MAX_UPLOAD), ctx.headers['content-type']);
  const file = files.file;
  if (!file) throw new HttpError(422, [{ loc: ['body', 'file'], msg: 'A file is required', type: 'missing' }]);
  return { fields, file };
}

function storeFile(ctx, file) {
  const id = newId('upl');
  const filename = safeFilename(file.filename);
  const record = {
    id,
    user_id: ctx.user.id,
    file_path: `uploads/${ctx.user.id}/${id}/${filename}`,
    filename,
    content_type: file.contentType,
    size: file.data.length,
    created_at: nowIso(ctx.store),
  };
  ctx.store.files.write(id, file.data);
  ctx.store.uploads.set(record.file_path, record);
  return record;
}

async function store(ctx) {
  const { file } = await readFile(ctx);
  const record = storeFile(ctx, file);
  return json({
    file_path: record.file_path,
    filename: record.filename,
    content_type: record.content_type,
    size: record.size,
  });
}

async function ingest(ctx) {
  const { fields, file } = await readFile(ctx);
  let tags = [];
  if (fields.tags !== undefined) {
    try {
      tags = JSON.parse(fields.tags);
    } catch {
      throw new HttpError(422, [{ loc: ['body', 'tags'], msg: 'Expected JSON text', type: 'json_invalid' }]);
    }
  }
  const record = storeFile(ctx, file);
  const script = ctx.store.uploadScript;
  ctx.store.uploadScript = null;
  const job = {
    job_id: newId('job'),
    user_id: ctx.user.id,
    status: 'completed',
    filename: record.filename,
    content_type: record.content_type,
    file_path: record.file_path,
    context: fields.context ?? null,
    chat_id: fields.chat_id ?? null,
    tags,
    memory_ids: [],
    material_ref: { file_path: record.file_path, size: record.size },
    material_manifest: { pages: 1 },
    internal_filters: {},
    created_at: record.created_at,
  };
  const hidden = { user_id: ctx.user.id, polls: 0, ready_after_polls: null };
  if (script) {
    // A scripted job starts unsettled, without material, and settles after some polls (or never).
    Object.assign(job, { status: script.status, material_ref: {}, material_manifest: {}, internal_filters: {} });
    hidden.ready_after_polls = script.ready_after_polls;
    hidden.ready = { file_path: record.file_path, size: record.size };
  }
  ctx.store.uploadJobs.set(job.job_id, { job, ...hidden });
  return json(job);
}

function getJob(ctx) {
  const entry = ctx.store.uploadJobs.get(ctx.params.job_id);
  if (!entry || entry.user_id !== ctx.user.id) throw new HttpError(404, 'job_not_found');
  entry.polls += 1;
  if (entry.ready && entry.ready_after_polls !== null && entry.polls >= entry.ready_after_polls) {
    Object.assign(entry.job, {
      status: 'indexed',
      material_ref: entry.ready,
      result_ids: ['mem_' + entry.job.job_id.slice(-6)],
    });
    entry.ready = null;
  }
  return json(entry.job);
}

function sign(secret, text) {
  return createHmac('sha256', secret).update(`file:${text}`).digest('base64url');
}

function presign(ctx) {
  const path = ctx.query.get('file_path');
  const record = path ? ctx.store.uploads.get(path) : null;
  if (!record || record.user_id !== ctx.user.id) throw new HttpError(404, 'file_not_found');
  const hoursText = ctx.query.get('expires_hours');
  const hours = hoursText === null || hoursText === '' ? 1 : Number(hoursText);
  if (!Number.isFinite(hours) || hours <= 0 || hours > 168)
    throw queryValidationError('expires_hours', 'Expected 0 to 168 hours', 'value_error');
  const expires = Math.floor((now(ctx.store) + hours * 3600000) / 1000);
  const token = `${record.id}.${expires}`;
  const host = isLoopbackHost(ctx.headers.host) ? ctx.headers.host : '127.0.0.1';
  const url = new URL(`http://${host}/api/v1/uploads/files/${encodeURIComponent(token)}`);
  url.searchParams.set('sig', sign(ctx.store.csrfSecret, token));
  const filename = ctx.query.get('filename');
  if (filename) url.searchParams.set('filename', safeFilename(filename));
  return json({ url: url.toString(), expires_at: new Date(expires * 1000).toISOString() });
}

// Serves a file named by a signed, unexpired link (no session needed, as with any presigned URL).
function serveFile(ctx) {
  const token = ctx.params.token;
  const sig = ctx.query.get('sig') ?? '';
  if (!sameToken(sig, sign(ctx.store.csrfSecret, token))) throw new HttpError(403, 'invalid_signature');
  const [id, expires] = token.split('.');
  if (!(Number(expires) * 1000 > now(ctx.store))) throw new HttpError(403, 'link_expired');
  const record = [...ctx.store.uploads.values()].find((r) => r.id === id);
  const data = record ? ctx.store.files.read(record.id) : null;
  if (!data) throw new HttpError(404, 'file_not_found');
  const filename = safeFilename(ctx.query.get('filename') ?? record.filename);
  // Pictures and PDFs show in the page (the PDF in a sandboxed frame); everything else downloads.
  const inline = /^(image\/(png|jpeg|gif|webp)|application\/pdf)$/i.test(record.content_type);
  return {
    status: 200,
    raw: data,
    headers: {
      'Content-Type': inline ? record.content_type : 'application/octet-stream',
      'Content-Disposition': `${inline ? 'inline' : 'attachment'}; filename="${filename}"`,
      'X-Content-Type-Options': 'nosniff',
      'Cache-Control': 'private, max-age=60',
    },
  };
}

export function uploadRoutes() {
  // The two multipart endpoints take writes without the CSRF header (the client sends none);
  // they still need the session cookie.
  return [
    compileRoute('POST', '/uploads/store', store, { csrf: false, rawBody: true }),
    compileRoute('POST', '/uploads/ingest', ingest, { csrf: false, rawBody: true }),
    compileRoute('GET', '/uploads/jobs/:job_id', getJob),
    compileRoute('GET', '/uploads/presign', presign),
    compileRoute('GET', '/uploads/files/:token', serveFile, { auth: false }),
  ];
}
