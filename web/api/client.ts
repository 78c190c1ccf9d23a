// The cloud API client: one REST request with cookie, CSRF token, locale and platform headers,
// the single login redirect, the single CSRF retry, and ApiError for every failed status.
import { getClientPlatformHeader } from "@/native/bridge";
import { normalizeAppLocale, LOCALE_COOKIE_NAME } from "@/locale/locales";
import { API_BASE_URL, API_PREFIX } from "./config";
import { ApiError, apiErrorMessage, isPlainObject, uploadErrorMessage } from "./ApiError";
import { readCookie } from "./cookies";
import { logNativeApiEvent } from "./diagnostics";
import { runtimeFetch } from "./runtimeFetch";

export const CSRF_COOKIE_NAME = "zolmet_csrf";

export interface ApiRequestOptions {
  method?: string;
  headers?: Record<string, string>;
  body?: BodyInit | null;
  cache?: RequestCache;
  signal?: AbortSignal;
}

/** Paths whose 401 only fails the call (the page shows its own message). */
export const LOGIN_REDIRECT_EXEMPT_PREFIXES = [
  "/auth/login",
  "/auth/register",
  "/auth/phone/auth/request-code",
  "/auth/phone/auth/verify",
  "/auth/phone/login/request-code",
  "/auth/phone/login/verify",
  "/auth/phone/register/request-code",
  "/auth/phone/register/verify",
  "/auth/forgot-password",
  "/auth/me",
  "/auth/desktop/session/redeem",
  // Used by pages that need no sign-in.
  "/auth/verify-email",
  "/auth/validate-reset-token",
  "/auth/reset-password",
  "/crisis",
];

/** Pages that need no sign-in: a 401 met there never sends the visitor to the login page. */
const PAGES_WITHOUT_LOGIN_REDIRECT = ["/login", "/crisis", "/reset-password", "/verify-email", "/forgot-password"];

export function isLoginRedirectExempt(path: string): boolean {
  return LOGIN_REDIRECT_EXEMPT_PREFIXES.some((prefix) => path.startsWith(prefix));
}

// ---- header helpers (names compared without regard to case) ----

function findHeader(headers: Record<string, string>, name: string): string | undefined {
  const lower = name.toLowerCase();
  for (const key of Object.keys(headers)) if (key.toLowerCase() === lower) return key;
  return undefined;
}

export function getHeader(headers: Record<string, string>, name: string): string | undefined {
  const key = findHeader(headers, name);
  return key === undefined ? undefined : headers[key];
}

function setHeader(headers: Record<string, string>, name: string, value: string): void {
  const key = findHeader(headers, name);
  if (key !== undefined) delete headers[key];
  headers[name] = value;
}

function setIfAbsent(headers: Record<string, string>, name: string, value: string): void {
  if (findHeader(headers, name) === undefined) headers[name] = value;
}

// ---- login redirect ----

let loginRedirectStarted = false;

/** Test hook: a new page life. */
export function resetLoginRedirectForTests(): void {
  loginRedirectStarted = false;
}

export function redirectToLoginOnce(): void {
  if (typeof window === "undefined") return;
  const { pathname, search, hash } = window.location;
  if (loginRedirectStarted) return;
  const page = pathname.length > 1 ? pathname.replace(/\/+$/, "") : pathname;
  if (PAGES_WITHOUT_LOGIN_REDIRECT.includes(page)) return;
  loginRedirectStarted = true;
  const current = pathname + search + hash;
  const target = current.startsWith("/") ? `/login?${new URLSearchParams({ next: current }).toString()}` : "/login";
  const hook = (globalThis as { __NORVANTA_REDIRECT_TO_LOGIN__?: unknown }).__NORVANTA_REDIRECT_TO_LOGIN__;
  if (typeof hook === "function") hook(target);
  else window.location.replace(target);
}

// ---- locale headers ----

function pageLocale(): string {
  const candidates = [
    readCookie(LOCALE_COOKIE_NAME),
    typeof document !== "undefined" ? document.documentElement.getAttribute("lang")?.trim() : undefined,
    typeof navigator !== "undefined" ? navigator.language?.trim() : undefined,
  ];
  for (const c of candidates) if (c && c.trim()) return normalizeAppLocale(c);
  return "en-US";
}

function applyLocaleHeaders(headers: Record<string, string>): void {
  let context: Record<string, unknown> = {};
  const rawContext = getHeader(headers, "x-zolmet-locale-context");
  if (rawContext !== undefined) {
    try {
      const parsed = JSON.parse(rawContext);
      if (isPlainObject(parsed)) context = parsed;
    } catch {
      context = {};
    }
  }
  const ctxUi = typeof context.ui_locale === "string" ? normalizeAppLocale(context.ui_locale) : undefined;
  const ctxContent =
    typeof context.content_locale === "string" ? normalizeAppLocale(context.content_locale) : undefined;
  const callerUi = getHeader(headers, "x-zolmet-ui-locale");
  const callerContent = getHeader(headers, "x-zolmet-content-locale");
  const ui = normalizeAppLocale(callerUi ?? ctxUi ?? pageLocale());
  const content = normalizeAppLocale(callerContent ?? ctxContent ?? ui);
  setIfAbsent(headers, "x-zolmet-ui-locale", ui);
  setIfAbsent(headers, "x-zolmet-content-locale", content);
  setIfAbsent(headers, "x-zolmet-locale-context", JSON.stringify({ ui_locale: ui, content_locale: content }));
}

async function buildHeaders(callerHeaders: Record<string, string> | undefined, isWrite: boolean) {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  for (const [name, value] of Object.entries(callerHeaders ?? {})) setHeader(headers, name, value);
  if (isWrite && findHeader(headers, "X-CSRF-Token") === undefined) {
    const token = readCookie(CSRF_COOKIE_NAME);
    if (token) headers["X-CSRF-Token"] = token;
  }
  applyLocaleHeaders(headers);
  if (findHeader(headers, "x-norvanta-client-platform") === undefined) {
    const platform = await getClientPlatformHeader();
    if (platform) headers["x-norvanta-client-platform"] = platform;
  }
  return headers;
}

async function readJsonOrEmpty(res: Response): Promise<unknown> {
  try {
    const text = await res.text();
    return text ? JSON.parse(text) : {};
  } catch {
    return {};
  }
}

function textOf(v: unknown): string | undefined {
  return typeof v === "string" ? v : undefined;
}

// ---- CSRF ----

export async function fetchCsrfToken(): Promise<string | undefined> {
  try {
    const res = await runtimeFetch(`${API_BASE_URL}${API_PREFIX}/auth/csrf`, {
      method: "GET",
      credentials: "include",
      cache: "no-store",
    });
    if (!res.ok) {
      logNativeApiEvent("warn", "Native CSRF bootstrap failed", { status: res.status });
      return undefined;
    }
    let body: unknown;
    try {
      body = await res.json();
    } catch {
      body = undefined;
    }
    const token = isPlainObject(body) ? body.csrf_token : undefined;
    if (typeof token === "string" && token) return token;
    logNativeApiEvent("warn", "Native CSRF bootstrap returned no token");
    return undefined;
  } catch (err) {
    logNativeApiEvent("error", "Native CSRF bootstrap threw", { error: String(err) });
    return undefined;
  }
}

// ---- requests ----

export async function apiRequest<T = unknown>(
  path: string,
  options: ApiRequestOptions = {},
  allowRetry = true,
): Promise<T> {
  const url = `${API_BASE_URL}${API_PREFIX}${path}`;
  const method = (options.method ?? "GET").toUpperCase();
  const isWrite = method !== "GET" && method !== "HEAD";
  const headers = await buildHeaders(options.headers, isWrite);
  let cache = options.cache;
  if (!cache && !isWrite && (path === "/auth/me" || path === "/auth/csrf")) cache = "no-store";

  const init: RequestInit = { method, headers, credentials: "include" };
  if (options.body !== undefined) init.body = options.body;
  if (options.signal) init.signal = options.signal;
  if (cache) init.cache = cache;

  let res: Response;
  try {
    res = await runtimeFetch(url, init);
  } catch (err) {
    logNativeApiEvent("error", "Native API request threw", { error: String(err), method, path });
    throw err;
  }

  if (res.status === 401 && !isLoginRedirectExempt(path)) redirectToLoginOnce();

  if (res.status < 200 || res.status > 299) {
    const body = await readJsonOrEmpty(res);
    const detail = isPlainObject(body) ? body.detail : undefined;
    if (allowRetry && isWrite && res.status === 403 && detail === "csrf_failed") {
      const token = await fetchCsrfToken();
      if (token) {
        return apiRequest<T>(
          path,
          { ...options, headers: { ...(options.headers ?? {}), "X-CSRF-Token": token } },
          false,
        );
      }
      logNativeApiEvent("warn", "Native API CSRF recovery failed", { method, path });
    }
    logNativeApiEvent("error", "Native API request failed", {
      detail: isPlainObject(body) ? (textOf(body.detail) ?? textOf(body.message)) : undefined,
      method,
      path,
      status: res.status,
    });
    throw new ApiError(apiErrorMessage(body, res.status), res.status, body);
  }

  if (res.status === 204) return undefined as T;
  const text = await res.text();
  return JSON.parse(text) as T;
}

/** Multipart POST: no header of the client's own (the fetch sets the multipart type). */
export async function apiUpload<T = unknown>(path: string, form: FormData): Promise<T> {
  const res = await runtimeFetch(`${API_BASE_URL}${API_PREFIX}${path}`, {
    method: "POST",
    credentials: "include",
    body: form,
  });
  if (res.status === 401) redirectToLoginOnce();
  if (res.status < 200 || res.status > 299) {
    const body = await readJsonOrEmpty(res);
    throw new ApiError(uploadErrorMessage(body, res.status), res.status, body);
  }
  if (res.status === 204) return undefined as T;
  const text = await res.text();
  return (text ? JSON.parse(text) : undefined) as T;
}

/** JSON body text of an object, leaving out keys whose value is absent. */
export function jsonBody(value: unknown): string {
  return JSON.stringify(value);
}
