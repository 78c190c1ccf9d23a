// The loopback HTTP front: GET /health and POST /rpc, one reply with Content-Length, then close.
import http from 'node:http';
import crypto from 'node:crypto';
import { RpcError } from './errors.mjs';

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
  const data = Buffer.from(JSON.stringify(body), 'utf8');
  res.writeHead(status, {
    'Content-Type': 'application/json',
    'Content-Length': data.length,
    Connection: 'close',
    'Cache-Control': 'no-store',
  });
  res.end(data);
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) {
        reject(new RpcError('agentd_request_too_large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// `dispatch(method, params)` returns the result or throws; `afterReply(method)` runs once the
// reply has been written (the shutdown method ends the service from there).
export function createAgentServer({ getPort, getToken, dispatch, afterReply, log }) {
  const server = http.createServer(async (req, res) => {
    const port = getPort();
    if (req.headers.origin !== undefined) {
      send(res, 403, { ok: false, error: 'agentd_forbidden_origin' });
      return;
    }
    if (!allowedHost(req.headers.host, port)) {
      send(res, 403, { ok: false, error: 'agentd_forbidden_host' });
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
    try {
      const body = await readBody(req);
      let request;
      try {
        request = JSON.parse(body.toString('utf8'));
      } catch (err) {
        throw new RpcError('agentd_invalid_request', err.message);
      }
      if (request === null || typeof request !== 'object' || Array.isArray(request) || typeof request.method !== 'string') {
        throw new RpcError('agentd_invalid_request', 'expected {"method": text, "params": value}');
      }
      method = request.method;
      const params = request.params === undefined || request.params === null ? {} : request.params;
      const result = await dispatch(method, params);
      send(res, 200, { ok: true, result: result === undefined ? null : result });
    } catch (err) {
      if (err instanceof RpcError) {
        send(res, 200, { ok: false, error: err.message });
      } else {
        log(`method ${method || '(none)'} failed: ${err && err.stack ? err.stack.split('\n')[0] : err}`);
        send(res, 200, { ok: false, error: `agentd_internal_error:${err && err.message ? err.message : err}` });
      }
    }
  });
  server.keepAliveTimeout = 1000;
  server.headersTimeout = 10000;
  server.requestTimeout = 0;
  return server;
}
