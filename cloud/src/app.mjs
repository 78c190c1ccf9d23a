// The request pipeline: CORS, the control API, injected failures, CSRF, session, routing.
import { parseCookies, buildCookie, SESSION_COOKIE, CSRF_COOKIE } from './http/cookies.mjs';
import { isAllowedOrigin, isLoopbackAddress } from './http/origins.mjs';
import { matchRoute } from './http/router.mjs';
import { HttpError, readRawBody, parseJsonBody } from './http/reply.mjs';
import { issueCsrfToken, isIssuedCsrfToken, sameToken } from './security/tokens.mjs';
import { sessionFromToken } from './store/users.mjs';
import { takeFailRule } from './store/failures.mjs';
import { handleControl } from './control.mjs';
import { allRoutes } from './routes/index.mjs';
import { Tracker } from './db/persistent-store.mjs';
import { guardResponse } from './db/guard.mjs';

export const API_PREFIX = '/api/v1';

const ALLOWED_HEADERS = [
  'Content-Type',
  'X-CSRF-Token',
  'x-zolmet-ui-locale',
  'x-zolmet-content-locale',
  'x-zolmet-locale-context',
  'x-norvanta-client-platform',
  'Last-Event-ID',
  'Cache-Control',
];
const ALLOWED_METHODS = 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS';

const REQUEST_LOG_LIMIT = 500;

export function createApp(store, options = {}) {
  const routes = allRoutes();
  const extraOrigins = options.extraOrigins ?? [];
  const log = options.log ?? (() => {});

  // Each request collects what it touches in the store; it is saved before the reply goes out.
  return async function handle(req, res) {
    const tracker = new Tracker();
    guardResponse(store.persistence, tracker, res);
    return store.persistence.track(tracker, () => serve(req, res, tracker));
  };

  async function serve(req, res, tracker) {
    const url = new URL(req.url, 'http://127.0.0.1');
    const path = url.pathname;
    const method = (req.method ?? 'GET').toUpperCase();

    // Only loopback peers are served (the listener is bound to 127.0.0.1 as well).
    if (!isLoopbackAddress(req.socket.remoteAddress)) {
      res.writeHead(403).end();
      return;
    }

    const origin = req.headers.origin;
    const originAllowed = isAllowedOrigin(origin, extraOrigins);
    if (path.startsWith('/__control')) {
      await handleControl(store, req, res, url, { originAllowed: false });
      return;
    }

    if (originAllowed) {
      res.setHeader('Access-Control-Allow-Origin', origin);
      res.setHeader('Access-Control-Allow-Credentials', 'true');
    }
    res.setHeader('Vary', 'Origin');

    if (method === 'OPTIONS') {
      if (!originAllowed) {
        res.writeHead(403).end();
        return;
      }
      res.setHeader('Access-Control-Allow-Methods', ALLOWED_METHODS);
      res.setHeader('Access-Control-Allow-Headers', ALLOWED_HEADERS.join(', '));
      res.setHeader('Access-Control-Max-Age', '600');
      if (req.headers['access-control-request-private-network'] === 'true') {
        res.setHeader('Access-Control-Allow-Private-Network', 'true');
      }
      res.writeHead(204).end();
      return;
    }

    const entry = { method, path, query: url.search, headers: pickLoggedHeaders(req.headers), status: 0 };
    store.requestLog.push(entry);
    if (store.requestLog.length > REQUEST_LOG_LIMIT) store.requestLog.shift();

    const reply = await dispatch(store, routes, req, res, url, method, path, originAllowed);
    if (reply === null) {
      // A streaming handler owns the response.
      entry.status = res.statusCode;
      return;
    }
    const saved = save(store, tracker, method, path) ?? reply;
    entry.status = saved.status;
    send(res, saved);
    log(`${method} ${path} ${saved.status}`);
  }
}

// Commits the request's changes; a reply that cannot be backed by saved data becomes a 500.
function save(store, tracker, method, path) {
  try {
    store.persistence.commit(tracker);
    tracker.sealed = true;
    return null;
  } catch (err) {
    console.error(`norvanta-cloud: ${method} ${path}: could not save changes: ${err?.message ?? err}`);
    tracker.sealed = true;
    return { status: 500, body: { detail: 'internal_error' } };
  }
}

function pickLoggedHeaders(headers) {
  const out = {};
  for (const name of [
    'content-type',
    'x-zolmet-ui-locale',
    'x-zolmet-content-locale',
    'x-zolmet-locale-context',
    'x-norvanta-client-platform',
    'origin',
  ]) {
    if (headers[name] !== undefined) out[name] = headers[name];
  }
  out['x-csrf-token-present'] = typeof headers['x-csrf-token'] === 'string' && headers['x-csrf-token'] !== '';
  return out;
}

function send(res, reply) {
  if (res.headersSent) {
    res.end();
    return;
  }
  const headers = { ...(reply.headers ?? {}) };
  if (reply.cookies?.length) {
    const existing = res.getHeader('Set-Cookie') ?? [];
    res.setHeader('Set-Cookie', [...existing, ...reply.cookies]);
  }
  if (reply.raw !== undefined && reply.status !== 204) {
    res.writeHead(reply.status, headers).end(reply.raw);
    return;
  }
  if (reply.status === 204 || reply.body === undefined) {
    res.writeHead(reply.status, headers).end();
    return;
  }
  const text = JSON.stringify(reply.body);
  res.writeHead(reply.status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(text);
}

function isWrite(method) {
  return method !== 'GET' && method !== 'HEAD';
}

async function dispatch(store, routes, req, res, url, method, path, originAllowed) {
  if (!path.startsWith(API_PREFIX + '/') && path !== API_PREFIX) {
    return { status: 404, body: { detail: 'not_found' } };
  }
  const apiPath = path.slice(API_PREFIX.length) || '/';

  const injected = takeFailRule(store, method, apiPath);
  if (injected) {
    const { delayMs, passes, ...reply } = injected;
    if (delayMs) await new Promise((resolve) => setTimeout(resolve, delayMs));
    if (!passes) return reply;
  }

  const cookies = parseCookies(req.headers.cookie);
  const cookieToken = cookies[CSRF_COOKIE];
  const cookieTokenValid = isIssuedCsrfToken(store.csrfSecret, cookieToken);
  // Every API reply hands out a CSRF cookie when the browser has no valid one yet.
  let csrfToken = cookieTokenValid ? cookieToken : null;
  if (!csrfToken) {
    csrfToken = issueCsrfToken(store.csrfSecret);
    res.setHeader('Set-Cookie', [buildCookie(CSRF_COOKIE, csrfToken, { httpOnly: false })]);
  }

  const match = matchRoute(routes, method === 'HEAD' ? 'GET' : method, apiPath);
  if (!match) return { status: 404, body: { detail: 'not_found' } };
  if (match.methodMismatch) return { status: 405, body: { detail: 'method_not_allowed' } };
  const { route, params } = match;

  // Writes exempt from the CSRF header (multipart uploads) are still refused when a browser
  // page of another origin sends them.
  if (isWrite(method) && route.csrf === false && req.headers.origin !== undefined && !originAllowed) {
    return { status: 403, body: { detail: 'csrf_failed' } };
  }
  if (isWrite(method) && route.csrf !== false) {
    const header = req.headers['x-csrf-token'];
    const ok = cookieTokenValid && isIssuedCsrfToken(store.csrfSecret, header) && sameToken(header, cookieToken);
    if (!ok) return { status: 403, body: { detail: 'csrf_failed' } };
  }

  const sessionToken = cookies[SESSION_COOKIE];
  const found = sessionFromToken(store, sessionToken);
  if (route.auth && !found) return { status: 401, body: { detail: 'not_authenticated' } };

  const ctx = {
    store,
    req,
    res,
    url,
    method,
    path: apiPath,
    params,
    query: url.searchParams,
    headers: req.headers,
    cookies,
    csrfToken,
    sessionToken: found ? sessionToken : null,
    user: found ? found.user : null,
    originAllowed,
    body: undefined,
  };

  try {
    if (!route.rawBody && !route.stream && isWrite(method)) {
      const body = parseJsonBody(await readRawBody(req));
      if (body === null || typeof body !== 'object' || Array.isArray(body)) {
        throw new HttpError(422, [{ loc: ['body'], msg: 'Expected a JSON object', type: 'model_type' }]);
      }
      ctx.body = body;
    } else {
      ctx.body = {};
    }
    const reply = await route.handler(ctx);
    if (route.stream && reply === undefined) return null;
    return reply;
  } catch (err) {
    if (err instanceof HttpError) return { status: err.status, body: { detail: err.detail } };
    console.error(`norvanta-cloud: ${method} ${apiPath} failed: ${err?.stack ?? err}`);
    return { status: 500, body: { detail: 'internal_error' } };
  }
}
