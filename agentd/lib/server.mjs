// The loopback HTTP front: GET /health and POST /rpc, one reply with Content-Length, then close.
import http from 'node:http';
import crypto from 'node:crypto';
import { RpcError } from './errors.mjs';
import { largeRequest, LARGE_BODY_BYTES } from './reclaim.mjs';
import { maskText } from './mask.mjs';
import { parseJson, toJson } from './well-formed.mjs';
import { cutText, MAX_MESSAGE_CHARS } from './text-bound.mjs';

export const MAX_BODY_BYTES = 64 * 1024 * 1024;

export function tokensEqual(given, expected) {
  if (typeof given !== 'string' || typeof expected !== 'string' || expected === '') return false;
  const a = crypto.createHash('sha256').update(given, 'utf8').digest();
  const b = crypto.createHash('sha256').update(expected, 'utf8').digest();
  return crypto.timingSafeEqual(a, b);
}

// Only requests addressed to the loopback address itself are served; a browser page elsewhere
// (which always sends Origin on cross-site POSTs) or a rebound host name is turned away.
export function allowedHost(host, port) {
  return host === '127.0.0.1' || host === `127.0.0.1:${port}`;
}

function send(res, status, body) {
  const data = Buffer.from(toJson(body), 'utf8');
  res.writeHead(status, {
    'Content-Type': 'application/json',
    'Content-Length': data.length,
    Connection: 'close',
    'Cache-Control': 'no-store',
  });
  res.end(data);
}

// Limits on request bodies: each body must arrive within BODY_TIMEOUT_MS, and all bodies being
// received at once hold at most PENDING_BODY_BYTES, so slow or parallel uploads cannot hold
// the service's connections or memory.
export const BODY_TIMEOUT_MS = 30 * 1000;
export const PENDING_BODY_BYTES = 128 * 1024 * 1024;

const CLIENT_ERROR_STATUS = {
  agentd_request_too_large: 413,
  agentd_request_timeout: 408,
  agentd_busy: 503,
};

// Reads the whole body, or rejects with the service's own error. A refused body is still read
// to its end (and thrown away) before the answer goes out, so the client gets the answer rather
// than a reset connection; the time limit bounds that too.
function readBody(req, limits) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let held = 0;
    let refusal = null;
    let done = false;
    const release = () => {
      limits.pending.bytes -= held;
      held = 0;
      chunks.length = 0;
    };
    const finish = (err, value) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (err) reject(err);
      else resolve(value);
    };
    const refuse = (code) => {
      if (!refusal) refusal = new RpcError(code);
      release();
    };
    const timer = setTimeout(() => {
      release();
      req.pause();
      finish(new RpcError('agentd_request_timeout'));
    }, limits.bodyTimeoutMs);
    const announced = Number(req.headers['content-length']);
    if (Number.isFinite(announced) && announced > limits.maxBodyBytes) refuse('agentd_request_too_large');
    req.on('data', (chunk) => {
      size += chunk.length;
      if (refusal || done) return;
      if (size > limits.maxBodyBytes) return refuse('agentd_request_too_large');
      if (limits.pending.bytes + chunk.length > limits.pendingBodyBytes) return refuse('agentd_busy');
      limits.pending.bytes += chunk.length;
      held += chunk.length;
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (refusal) return finish(refusal);
      const body = Buffer.concat(chunks, held);
      release();
      finish(null, body);
    });
    req.on('error', (err) => {
      release();
      finish(err);
    });
    req.on('close', () => {
      release();
      finish(new RpcError('agentd_request_timeout'));
    });
  });
}

// Exactly one Host header naming the loopback address.
export function hostProblem(rawHeaders, port) {
  const hosts = [];
  for (let i = 0; i + 1 < rawHeaders.length; i += 2)
    if (rawHeaders[i].toLowerCase() === 'host') hosts.push(rawHeaders[i + 1]);
  if (hosts.length !== 1) return 'agentd_bad_host';
  return allowedHost(hosts[0], port) ? null : 'agentd_forbidden_host';
}

// `dispatch(method, params)` returns the result or throws; `afterReply(method)` runs once the
// reply has been written (the shutdown method ends the service from there).
export function createAgentServer({
  getPort,
  getToken,
  dispatch,
  afterReply,
  log,
  maxBodyBytes = MAX_BODY_BYTES,
  pendingBodyBytes = PENDING_BODY_BYTES,
  bodyTimeoutMs = BODY_TIMEOUT_MS,
}) {
  const limits = { maxBodyBytes, pendingBodyBytes, bodyTimeoutMs, pending: { bytes: 0 } };
  // Node would turn away a request without Host with an empty 400 of its own; this front answers it.
  const server = http.createServer({ requireHostHeader: false }, async (req, res) => {
    const port = getPort();
    if (req.headers.origin !== undefined) {
      send(res, 403, { ok: false, error: 'agentd_forbidden_origin' });
      return;
    }
    const badHost = hostProblem(req.rawHeaders, port);
    if (badHost) {
      send(res, badHost === 'agentd_bad_host' ? 400 : 403, { ok: false, error: badHost });
      return;
    }
    const url = (req.url || '').split('?')[0];
    if (req.method === 'GET' && url === '/health') {
      send(res, 200, { ok: true, result: { status: 'ok' } });
      return;
    }
    if (url !== '/rpc') {
      send(res, 404, { ok: false, error: 'agentd_not_found' });
      return;
    }
    if (req.method !== 'POST') {
      send(res, 405, { ok: false, error: 'agentd_method_not_allowed' });
      return;
    }
    if (!tokensEqual(req.headers['x-norvanta-token'], getToken())) {
      send(res, 401, { ok: false, error: 'agentd_unauthorized' });
      return;
    }
    let method = '';
    res.on('finish', () => afterReply(method));
    const announced = Number(req.headers['content-length']);
    if (!(announced <= LARGE_BODY_BYTES)) res.on('close', largeRequest());
    try {
      const body = await readBody(req, limits);
      let request;
      try {
        request = parseJson(body.toString('utf8'));
      } catch (err) {
        throw new RpcError('agentd_invalid_request', err.message);
      }
      if (
        request === null ||
        typeof request !== 'object' ||
        Array.isArray(request) ||
        typeof request.method !== 'string'
      ) {
        throw new RpcError('agentd_invalid_request', 'expected {"method": text, "params": value}');
      }
      method = request.method;
      const params = request.params === undefined || request.params === null ? {} : request.params;
      const result = await dispatch(method, params);
      send(res, 200, { ok: true, result: result === undefined ? null : result });
    } catch (err) {
      if (err instanceof RpcError) {
        const status = CLIENT_ERROR_STATUS[err.code] || 200;
        if (status !== 200) res.on('finish', () => req.socket.destroy());
        if (!req.socket.destroyed) send(res, status, { ok: false, error: maskText(err.message) });
      } else {
        log(`method ${method || '(none)'} failed: ${err && err.stack ? err.stack.split('\n')[0] : err}`);
        send(res, 200, {
          ok: false,
          error: maskText(
            `agentd_internal_error:${cutText(String(err && err.message ? err.message : err), MAX_MESSAGE_CHARS)}`,
          ),
        });
      }
    }
  });
  server.keepAliveTimeout = 1000;
  server.headersTimeout = 10000;
  server.requestTimeout = 0;
  return server;
}
