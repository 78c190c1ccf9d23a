import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  authApi,
  companionApi,
  crisisApi,
  inboxApi,
  notificationApi,
  settingsApi,
  taskApi,
  tasksApi,
  uploadsApi,
} from "@/api";
import { seg } from "@/api/paths";
import { companionWebSocketUrl } from "@/api/operations/companion";
import { stripApiPrefix } from "@/api/operations/auth";
import { resetLoginRedirectForTests } from "@/api/client";
import { clearRuntimeUserSettings, isNotificationPreferenceEnabled } from "@/api/runtimePreferences";
import { NATIVE_REMINDER_SYNC_EVENT } from "@/api/reminderSync";
import { clearCookies, jsonResponse, stubFetch } from "./helpers/stubFetch";
import { installNativeRuntime, removeNativeRuntime } from "./helpers/nativeRuntime";

const API = "http://127.0.0.1:5066/api/v1";
const paths = (calls: { url: string; method: string }[]) => calls.map((c) => `${c.method} ${c.url.replace(API, "")}`);

beforeEach(() => {
  clearCookies();
  resetLoginRedirectForTests();
  clearRuntimeUserSettings();
  (window as unknown as Record<string, unknown>).__NORVANTA_REDIRECT_TO_LOGIN__ = () => {};
});

afterEach(() => {
  removeNativeRuntime();
  vi.unstubAllGlobals();
});

describe("path segments", () => {
  it.each([
    ["abc-123", "abc-123"],
    ["a/b", "a%2Fb"],
    ["../settings/account", "..%2Fsettings%2Faccount"],
    ["a?b#c", "a%3Fb%23c"],
  ])("encodes %s as one segment", (id, expected) => {
    expect(seg(id)).toBe(expected);
  });

  it.each([".", "..", ""])("refuses %j before any request is sent", async (id) => {
    const { calls } = stubFetch(() => jsonResponse({}));
    expect(() => seg(id)).toThrow("Invalid path segment");
    await expect(taskApi.delete(id)).rejects.toThrow("Invalid path segment");
    expect(calls).toHaveLength(0);
  });
});

describe("queries", () => {
  it("builds the documented query texts", async () => {
    const { calls } = stubFetch(() => jsonResponse({}));
    await taskApi.search({ q: "plan", mode: "hybrid", status: ["active", "in_progress"] });
    await taskApi.list({ status: "completed", limit: 50, offset: 0 });
    await inboxApi.list({ include_processed: false });
    await inboxApi.list({ include_processed: true, limit: 5 });
    await notificationApi.list({ unreadOnly: false, limit: 20, offset: 0 });
    await notificationApi.list();
    await companionApi.getLinkedMessages("s1", { includeAll: true });
    await companionApi.getLinkedMessages("s1");
    await companionApi.getLinkedMessages("s1", { eventLimit: 0, eventCursor: "" });
    await tasksApi.getTodayTasks("America/New_York");
    await uploadsApi.presign({ file_path: "a b/c.png", filename: "c.png" });
    expect(paths(calls)).toEqual([
      "GET /tasks/search?q=plan&mode=hybrid&status=active&status=in_progress",
      "GET /tasks?status=completed&limit=50",
      "GET /inbox",
      "GET /inbox?include_processed=true&limit=5",
      "GET /notifications?unread_only=false&limit=20&offset=0",
      "GET /notifications",
      "GET /companion/sessions/s1/linked-messages?include_all=true",
      "GET /companion/sessions/s1/linked-messages",
      "GET /companion/sessions/s1/linked-messages?event_limit=0",
      "GET /tasks/today?timezone=America%2FNew_York",
      "GET /uploads/presign?file_path=a+b%2Fc.png&filename=c.png",
    ]);
  });

  it("posts the crisis log with and without a kind, and mark-all-read as null", async () => {
    const { calls } = stubFetch(() => new Response(null, { status: 204 }));
    await crisisApi.logAccess();
    await crisisApi.logAccess("hotline");
    await notificationApi.markRead();
    expect(paths(calls)).toEqual([
      "POST /crisis/log",
      "POST /crisis/log?resource_clicked=hotline",
      "POST /notifications/read",
    ]);
    expect(calls[2].body).toBe('{"notification_ids":null}');
  });
});

describe("accounts", () => {
  it("unwraps the signed-in user", async () => {
    stubFetch(
      () => jsonResponse({ user: { id: "u1" } }),
      () => jsonResponse({ id: "u1" }),
    );
    await expect(authApi.login({ identifier: "a@b.c", password: "x" })).resolves.toEqual({ id: "u1" });
    await expect(authApi.login({ identifier: "a@b.c", password: "x" })).resolves.toEqual({ id: "u1" });
  });

  it("checks the registration reply and leaves an empty invite code out", async () => {
    const { calls } = stubFetch(
      () => jsonResponse({ user: { id: "u1" } }, 201),
      () => jsonResponse({ user: null, email_verification_sent: 1, email_verification_required: 0 }, 201),
    );
    await expect(
      authApi.register({ email: "a@b.c", password: "p", display_name: "A", invite_code: "" }),
    ).rejects.toThrow("Invalid register response");
    expect(JSON.parse(calls[0].body as string)).toEqual({ email: "a@b.c", password: "p", display_name: "A" });
    await expect(authApi.register({ email: "a@b.c", password: "p", display_name: "A" })).resolves.toEqual({
      user: undefined,
      email_verification_sent: true,
      email_verification_required: false,
    });
  });

  it("cuts the API prefix from path constants", () => {
    expect(stripApiPrefix("/api/v1/auth/desktop/session/redeem")).toBe("/auth/desktop/session/redeem");
    expect(stripApiPrefix("/api/v1")).toBe("/");
  });

  it("clears the preferences cache on sign-out", async () => {
    stubFetch(
      () => jsonResponse({ notification_enabled: false }),
      () => new Response(null, { status: 204 }),
    );
    await settingsApi.getPreferences();
    expect(isNotificationPreferenceEnabled()).toBe(false);
    await authApi.logout();
    expect(isNotificationPreferenceEnabled()).toBe(true);
  });
});

describe("reading the preferences", () => {
  it("shares one request among the reads made while it is on its way, each with its own copy", async () => {
    const { calls } = stubFetch(() => jsonResponse({ notification_enabled: false, ui_locale: "fr-FR" }));
    const [a, b] = await Promise.all([settingsApi.getPreferences(), settingsApi.getPreferences()]);
    expect(paths(calls)).toEqual(["GET /settings/preferences"]);
    expect(a).toEqual(b);
    expect(a).not.toBe(b);
    expect(isNotificationPreferenceEnabled()).toBe(false);
    // Once it is answered, the next read asks again.
    await settingsApi.getPreferences();
    expect(paths(calls)).toEqual(["GET /settings/preferences", "GET /settings/preferences"]);
  });

  it("asks afresh after a write, and a reply from before the write does not undo it", async () => {
    let answerOld: (r: Response) => void = () => {};
    const { calls } = stubFetch(
      () => new Promise<Response>((resolve) => (answerOld = resolve)),
      () => jsonResponse({ notification_enabled: false }),
      () => jsonResponse({ notification_enabled: false }),
    );
    const old = settingsApi.getPreferences();
    await settingsApi.updatePreferences({ notification_enabled: false });
    const fresh = await settingsApi.getPreferences();
    answerOld(jsonResponse({ notification_enabled: true }));
    await old;
    expect(paths(calls)).toEqual([
      "GET /settings/preferences",
      "PATCH /settings/preferences",
      "GET /settings/preferences",
    ]);
    expect(fresh.notification_enabled).toBe(false);
    expect(isNotificationPreferenceEnabled()).toBe(false);
  });
});

describe("reminder re-sync after task writes", () => {
  it("dispatches the window event once on the desktop and asks for no reminder list", async () => {
    installNativeRuntime({ platform: "linux", httpFetch: (i, init) => fetch(i, init) });
    const { calls } = stubFetch(
      () => new Response(null, { status: 204 }),
      () => jsonResponse({ notification_enabled: true }),
    );
    const onSync = vi.fn();
    window.addEventListener(NATIVE_REMINDER_SYNC_EVENT, onSync);
    await taskApi.complete("t1");
    window.removeEventListener(NATIVE_REMINDER_SYNC_EVENT, onSync);
    expect(onSync).toHaveBeenCalledTimes(1);
    expect(paths(calls)).toEqual(["POST /tasks/t1/complete", "GET /settings/preferences"]);
  });

  it("resolves a write that succeeded even when the re-sync fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    stubFetch(
      () => jsonResponse({ id: "t9", title: "x" }, 201),
      () => Promise.reject(new TypeError("offline")),
    );
    await expect(taskApi.create({ title: "x", density: 1 })).resolves.toEqual({ id: "t9", title: "x" });
  });
});

describe("socket and stream addresses", () => {
  it.each([
    ["https://api.example.test", "wss://api.example.test/api/v1/companion/ws"],
    ["http://127.0.0.1:5066", "ws://127.0.0.1:5066/api/v1/companion/ws"],
  ])("companion socket for %s", (base, expected) => {
    expect(companionWebSocketUrl(base)).toBe(expected);
  });

  it("builds the notification stream address on the API origin", () => {
    expect(notificationApi.getStreamUrl()).toBe(`${API}/notifications/stream`);
  });
});
