import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiRequest, apiUpload, resetLoginRedirectForTests } from "@/api/client";
import { ApiError } from "@/api/ApiError";
import { clearCookies, jsonResponse, lowerHeaders, stubFetch } from "./helpers/stubFetch";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";

const API = "http://127.0.0.1:5066/api/v1";
let redirects: string[];

beforeEach(() => {
  clearCookies();
  removeNativeRuntime();
  resetLoginRedirectForTests();
  document.documentElement.removeAttribute("lang");
  vi.spyOn(navigator, "language", "get").mockReturnValue("");
  redirects = [];
  (window as unknown as Record<string, unknown>).__NORVANTA_REDIRECT_TO_LOGIN__ = (t: string) => redirects.push(t);
  window.history.replaceState(null, "", "/today");
});

afterEach(() => {
  removeNativeRuntime();
  vi.unstubAllGlobals();
});

describe("request headers", () => {
  it("adds the JSON type, the CSRF token on writes only, and default locale headers", async () => {
    document.cookie = "zolmet_csrf=tok%3D1";
    const { calls } = stubFetch(
      () => jsonResponse({}),
      () => jsonResponse({}),
    );
    await apiRequest("/tasks");
    await apiRequest("/tasks", { method: "post", body: "{}" });
    const [get, post] = calls.map((c) => lowerHeaders(c.headers));
    expect(get["x-csrf-token"]).toBeUndefined();
    expect(post["x-csrf-token"]).toBe("tok=1");
    expect(calls[1].method).toBe("POST");
    for (const h of [get, post]) {
      expect(h["content-type"]).toBe("application/json");
      expect(h["x-zolmet-ui-locale"]).toBe("en-US");
      expect(h["x-zolmet-content-locale"]).toBe("en-US");
      expect(h["x-zolmet-locale-context"]).toBe('{"ui_locale":"en-US","content_locale":"en-US"}');
      expect(h["x-norvanta-client-platform"]).toBeUndefined();
    }
    expect(calls[0].url).toBe(`${API}/tasks`);
    expect(calls[0].init?.credentials).toBe("include");
  });

  it.each([
    ["the locale cookie", () => (document.cookie = "norvanta-ui-locale=zh-CN"), "zh-CN"],
    ["the root lang attribute", () => document.documentElement.setAttribute("lang", "fr"), "fr-FR"],
    ["the browser language", () => vi.spyOn(navigator, "language", "get").mockReturnValue("es-MX"), "es-ES"],
  ])("takes the page locale from %s", async (_name, arrange, expected) => {
    arrange();
    const { calls } = stubFetch(() => jsonResponse({}));
    await apiRequest("/tasks");
    const h = lowerHeaders(calls[0].headers);
    expect([h["x-zolmet-ui-locale"], h["x-zolmet-content-locale"]]).toEqual([expected, expected]);
    expect(JSON.parse(h["x-zolmet-locale-context"])).toEqual({ ui_locale: expected, content_locale: expected });
  });

  it("keeps the caller's headers (any letter case) and reads its locale context", async () => {
    document.cookie = "zolmet_csrf=from-cookie";
    const { calls } = stubFetch(() => jsonResponse({}));
    await apiRequest("/x", {
      method: "PATCH",
      headers: {
        "x-csrf-token": "mine",
        "content-type": "text/plain",
        "X-Zolmet-Locale-Context": '{"ui_locale":"zh","content_locale":"fr"}',
      },
    });
    const h = calls[0].headers;
    expect(Object.keys(h).filter((k) => k.toLowerCase() === "x-csrf-token")).toHaveLength(1);
    expect(lowerHeaders(h)["x-csrf-token"]).toBe("mine");
    expect(lowerHeaders(h)["content-type"]).toBe("text/plain");
    expect(lowerHeaders(h)["x-zolmet-ui-locale"]).toBe("zh-CN");
    expect(lowerHeaders(h)["x-zolmet-content-locale"]).toBe("fr-FR");
  });

  it("uses no-store for the session probe and the token request only", async () => {
    const { calls } = stubFetch(() => jsonResponse({}));
    await apiRequest("/auth/me");
    await apiRequest("/auth/me?x=1");
    await apiRequest("/tasks", { cache: "reload" });
    expect(calls.map((c) => c.init?.cache)).toEqual(["no-store", undefined, "reload"]);
  });

  it("sends the desktop platform header inside the linux shell", async () => {
    const httpFetch = vi.fn(async () => jsonResponse({ ok: true }));
    installNativeRuntime({ platform: "linux", httpFetch });
    const { fn } = stubFetch(() => jsonResponse({}));
    await apiRequest("/tasks");
    expect(fn).not.toHaveBeenCalled();
    const init = (httpFetch.mock.calls[0] as unknown as [string, RequestInit])[1];
    expect(lowerHeaders(init.headers as Record<string, string>)["x-norvanta-client-platform"]).toBe("desktop");
  });
});

describe("CSRF recovery", () => {
  const csrfFailed = () => jsonResponse({ detail: "csrf_failed" }, 403);

  it("fetches a token and sends the write exactly once more with the same headers", async () => {
    document.cookie = "norvanta-ui-locale=fr-FR";
    installNativeRuntime({ platform: "linux", httpFetch: (i, init) => fetch(i, init) });
    const { calls } = stubFetch(
      csrfFailed,
      () => jsonResponse({ csrf_token: "fresh" }),
      () => jsonResponse({ id: "t1" }, 201),
    );
    await expect(apiRequest("/tasks", { method: "POST", body: '{"title":"a"}' })).resolves.toEqual({ id: "t1" });
    expect(calls.map((c) => `${c.method} ${c.url}`)).toEqual([
      `POST ${API}/tasks`,
      `GET ${API}/auth/csrf`,
      `POST ${API}/tasks`,
    ]);
    const first = lowerHeaders(calls[0].headers);
    const retry = lowerHeaders(calls[2].headers);
    expect(retry["x-csrf-token"]).toBe("fresh");
    delete retry["x-csrf-token"];
    expect(retry).toEqual(first);
    expect(calls[2].body).toBe('{"title":"a"}');
    expect(lowerHeaders(calls[1].headers)).toEqual({});
    expect(calls[1].init?.cache).toBe("no-store");
  });

  it("fails with the second refusal instead of retrying again", async () => {
    const { calls } = stubFetch(csrfFailed, () => jsonResponse({ csrf_token: "fresh" }), csrfFailed);
    const err = (await apiRequest("/tasks", { method: "POST" }).catch((e: unknown) => e)) as ApiError;
    expect(err).toBeInstanceOf(ApiError);
    expect([err.status, err.message]).toEqual([403, "csrf_failed"]);
    expect(calls.filter((c) => c.url.endsWith("/tasks"))).toHaveLength(2);
  });

  it.each([
    ["a GET", "GET", { detail: "csrf_failed" }],
    ["another 403 detail", "POST", { detail: "forbidden" }],
  ])("does not retry %s", async (_n, method, body) => {
    const { calls } = stubFetch(() => jsonResponse(body, 403));
    await expect(apiRequest("/tasks", { method })).rejects.toMatchObject({ status: 403 });
    expect(calls).toHaveLength(1);
  });

  it("gives up when no token can be had", async () => {
    const { calls } = stubFetch(csrfFailed, () => jsonResponse({}, 500));
    await expect(apiRequest("/tasks", { method: "DELETE" })).rejects.toMatchObject({
      status: 403,
      message: "csrf_failed",
    });
    expect(calls).toHaveLength(2);
  });
});

describe("login redirect on 401", () => {
  const unauthorized = () => jsonResponse({ detail: "not_authenticated" }, 401);

  it("redirects once per page life with the current address as next", async () => {
    window.history.replaceState(null, "", "/tasks?status=active#x");
    stubFetch(unauthorized);
    await expect(apiRequest("/tasks")).rejects.toMatchObject({ status: 401 });
    await expect(Promise.all([apiRequest("/inbox"), apiRequest("/review/weekly")])).rejects.toBeInstanceOf(ApiError);
    expect(redirects).toEqual(["/login?next=%2Ftasks%3Fstatus%3Dactive%23x"]);
  });

  it.each([
    "/auth/me",
    "/auth/login",
    "/auth/desktop/session/redeem",
    "/auth/verify-email",
    "/auth/reset-password",
    "/crisis",
    "/crisis/log?resource_clicked=hotline",
  ])("does not redirect for the exempt path %s", async (path) => {
    stubFetch(unauthorized);
    await expect(apiRequest(path, { method: "POST" })).rejects.toMatchObject({ status: 401 });
    expect(redirects).toEqual([]);
  });

  it.each(["/login", "/login/", "/crisis", "/reset-password", "/verify-email"])(
    "does not navigate while the page is %s",
    async (page) => {
      window.history.replaceState(null, "", page);
      stubFetch(unauthorized);
      await expect(apiRequest("/tasks")).rejects.toMatchObject({ status: 401 });
      expect(redirects).toEqual([]);
    },
  );

  it("redirects for an upload", async () => {
    stubFetch(unauthorized);
    await expect(apiUpload("/uploads/store", new FormData())).rejects.toMatchObject({ status: 401 });
    expect(redirects).toEqual(["/login?next=%2Ftoday"]);
  });
});

describe("ApiError and replies", () => {
  it.each([
    ["a text detail", jsonResponse({ detail: "task_not_found", message: "m" }, 404), 404, "task_not_found"],
    ["a message when detail is null", jsonResponse({ detail: null, message: "Oops" }, 400), 400, "Oops"],
    ["a plain-text body", new Response("boom", { status: 500 }), 500, "Request failed: 500"],
    ["a JSON text body", jsonResponse("nope", 502), 502, "Request failed: 502"],
    [
      "a validation list",
      jsonResponse(
        { detail: [{ loc: ["body", "email"], msg: "A valid e-mail address is required", type: "value_error" }] },
        422,
      ),
      422,
      "email: A valid e-mail address is required",
    ],
  ])("reports %s", async (_n, response, status, message) => {
    stubFetch(() => response);
    const err = (await apiRequest("/x").catch((e: unknown) => e)) as ApiError;
    expect(err).toBeInstanceOf(ApiError);
    expect(err.name).toBe("ApiError");
    expect([err.status, err.message]).toEqual([status, message]);
  });

  it("keeps a validation list as the body's detail", async () => {
    const detail = [{ loc: ["body", "title"], msg: "required", type: "missing" }];
    stubFetch(() => jsonResponse({ detail }, 422));
    const err = (await apiRequest("/tasks", { method: "POST" }).catch((e: unknown) => e)) as ApiError;
    expect(err.body).toEqual({ detail });
  });

  it("resolves a 204 with nothing, also for an upload", async () => {
    stubFetch(() => new Response(null, { status: 204 }));
    await expect(apiRequest("/tasks/1", { method: "DELETE" })).resolves.toBeUndefined();
    await expect(apiUpload("/uploads/store", new FormData())).resolves.toBeUndefined();
  });

  it("sends uploads without headers of its own and reads nested details", async () => {
    document.cookie = "zolmet_csrf=abc";
    const { calls } = stubFetch(() => jsonResponse({ detail: { detail: "too_large", message: "m" } }, 413));
    await expect(apiUpload("/uploads/store", new FormData())).rejects.toMatchObject({
      status: 413,
      message: "too_large",
    });
    expect(calls[0].headers).toEqual({});
    expect(calls[0].method).toBe("POST");
  });

  it("rejects a success body that is not JSON, and passes a transport error on", async () => {
    stubFetch(() => new Response("<html>", { status: 200 }));
    await expect(apiRequest("/x")).rejects.toBeInstanceOf(SyntaxError);
    const failure = new TypeError("Failed to fetch");
    stubFetch(() => Promise.reject(failure));
    await expect(apiRequest("/x")).rejects.toBe(failure);
  });
});
