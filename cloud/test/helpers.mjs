// Test helpers: a service on a random port and a small client with a cookie jar.
import { startServer } from '../src/server.mjs';

export async function startService() {
  return startServer({ port: 0 });
}

export class Client {
  constructor(base) {
    this.base = base;
    this.jar = new Map();
  }

  storeCookies(res) {
    for (const line of res.headers.getSetCookie()) {
      const [pair, ...attrs] = line.split(';');
      const eq = pair.indexOf('=');
      const name = pair.slice(0, eq).trim();
      const value = decodeURIComponent(pair.slice(eq + 1).trim());
      const expired = attrs.some((a) => a.trim().toLowerCase() === 'max-age=0');
      if (expired) this.jar.delete(name);
      else this.jar.set(name, value);
    }
  }

  cookieHeader() {
    return [...this.jar].map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('; ');
  }

  // Sends one request. Writes carry the CSRF cookie's value unless `csrf: false` or an
  // explicit header is given.
  async request(method, path, { body, headers = {}, csrf = true } = {}) {
    const h = { ...headers };
    if (this.jar.size) h.cookie = this.cookieHeader();
    if (body !== undefined) h['content-type'] = 'application/json';
    const write = method !== 'GET' && method !== 'HEAD';
    if (write && csrf && !('x-csrf-token' in h)) {
      if (!this.jar.has('zolmet_csrf')) await this.request('GET', '/api/v1/auth/csrf');
      h['x-csrf-token'] = this.jar.get('zolmet_csrf');
      h.cookie = this.cookieHeader();
    }
    const res = await fetch(this.base + path, {
      method,
      headers: h,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    this.storeCookies(res);
    const text = await res.text();
    let json = null;
    try {
      json = text ? JSON.parse(text) : null;
    } catch {
      json = null;
    }
    return { status: res.status, headers: res.headers, json, text };
  }

  get(path, opts) {
    return this.request('GET', '/api/v1' + path, opts);
  }
  post(path, body = {}, opts = {}) {
    return this.request('POST', '/api/v1' + path, { ...opts, body });
  }
  patch(path, body = {}, opts = {}) {
    return this.request('PATCH', '/api/v1' + path, { ...opts, body });
  }
  put(path, body = {}, opts = {}) {
    return this.request('PUT', '/api/v1' + path, { ...opts, body });
  }
  delete(path, opts) {
    return this.request('DELETE', '/api/v1' + path, opts);
  }
}

export async function control(base, method, path, body) {
  const res = await fetch(`${base}/__control${path}`, {
    method,
    headers: { 'x-norvanta-control': '1', 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, json: text ? JSON.parse(text) : null };
}

export const PASSWORD = 'secret123';

// Registers a fresh account and returns a signed-in client.
export async function signedIn(base, email = 'ana@example.com') {
  const client = new Client(base);
  const res = await client.post('/auth/register', { email, password: PASSWORD, display_name: 'Ana' });
  if (res.status !== 201) throw new Error(`register failed: ${res.status} ${res.text}`);
  return client;
}
