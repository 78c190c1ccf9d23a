import { vi } from "vitest";

export interface RecordedCall {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
  init: RequestInit | undefined;
}

export type Responder = (call: RecordedCall) => Response | Promise<Response>;

export function jsonResponse(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
}

/** Replaces the page's fetch; each call takes the next responder (the last one repeats). */
export function stubFetch(...responders: Responder[]) {
  const calls: RecordedCall[] = [];
  const fn = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === "string" ? input : input instanceof URL ? input.toString() : input.url;
    const headers: Record<string, string> = {};
    const raw = init?.headers ?? {};
    if (raw instanceof Headers) raw.forEach((v, k) => (headers[k] = v));
    else Object.assign(headers, raw as Record<string, string>);
    const call: RecordedCall = { url, method: init?.method ?? "GET", headers, body: init?.body, init };
    calls.push(call);
    const responder = responders[Math.min(calls.length - 1, responders.length - 1)];
    return responder(call);
  });
  vi.stubGlobal("fetch", fn);
  return { calls, fn };
}

/** Lower-cased header names, for comparisons that ignore case. */
export function lowerHeaders(headers: Record<string, string>): Record<string, string> {
  return Object.fromEntries(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), v]));
}

export function clearCookies(): void {
  for (const item of document.cookie.split(";")) {
    const name = item.split("=")[0].trim();
    if (name) document.cookie = `${name}=; path=/; max-age=0`;
  }
}
