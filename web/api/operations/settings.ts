import { apiRequest, jsonBody } from "../client";
import { isPlainObject } from "../ApiError";
import { applyRuntimeUserSettingsSnapshot, runtimeUserSettingsGeneration } from "../runtimePreferences";
import { runReminderResync } from "../reminderSync";
import type { AssistantPersonalization, UserPreferences } from "@/model/types";

export interface SettingsPageReply {
  settings: UserPreferences;
  account: {
    display_name?: string | null;
    avatar_url?: string | null;
    email?: string | null;
    sync_status?: string;
    [k: string]: unknown;
  };
  app_version?: string;
}

// Reads of the preferences made while one is on its way share it (the Today page, the notification
// list and the quick timer each read them as a page starts); each reader gets its own copy. A write
// of the preferences, or a sign-out, lets the next read ask afresh.
// A read's reply fills the page-wide snapshot only when no write or sign-out came after it started.
let reading: { generation: number; reply: Promise<UserPreferences> } | undefined;
let writes = 0;

function readPreferences(): Promise<UserPreferences> {
  const generation = runtimeUserSettingsGeneration();
  if (reading && reading.generation === generation) return reading.reply;
  const written = writes;
  const reply = apiRequest<UserPreferences>("/settings/preferences").then((prefs) => {
    if (runtimeUserSettingsGeneration() === generation && writes === written) applyRuntimeUserSettingsSnapshot(prefs);
    return prefs;
  });
  const entry = { generation, reply };
  reading = entry;
  const done = () => {
    if (reading === entry) reading = undefined;
  };
  reply.then(done, done);
  return reply;
}

export const settingsApi = {
  async getSettingsPage(): Promise<SettingsPageReply> {
    const reply = await apiRequest<SettingsPageReply>("/settings");
    if (isPlainObject(reply)) applyRuntimeUserSettingsSnapshot(reply.settings);
    return reply;
  },
  async getPreferences(): Promise<UserPreferences> {
    return structuredClone(await readPreferences());
  },
  async updatePreferences(changes: Partial<UserPreferences>): Promise<UserPreferences> {
    reading = undefined;
    writes++;
    const reply = await apiRequest<UserPreferences>("/settings/preferences", {
      method: "PATCH",
      body: jsonBody(changes),
    });
    applyRuntimeUserSettingsSnapshot(reply);
    if (typeof changes.notification_enabled === "boolean") {
      try {
        await runReminderResync();
      } catch (err) {
        console.error("Failed to sync native reminders:", err);
      }
    }
    return reply;
  },
  getPersonalization() {
    return apiRequest<AssistantPersonalization>("/settings/personalization");
  },
  updatePersonalization(changes: Partial<AssistantPersonalization>) {
    return apiRequest<AssistantPersonalization>("/settings/personalization", {
      method: "PATCH",
      body: jsonBody(changes),
    });
  },
  updateAccountInfo(changes: { display_name?: string; avatar_url?: string | null }) {
    return apiRequest<Record<string, unknown>>("/settings/account", { method: "PATCH", body: jsonBody(changes) });
  },
  deleteAccount() {
    return apiRequest<{ message?: string }>("/settings/account", { method: "DELETE" });
  },
  // Offered by the service; no page calls these.
  getAccountInfo() {
    return apiRequest<Record<string, unknown>>("/settings/account");
  },
  exportData(body: Record<string, unknown> = {}) {
    return apiRequest<unknown>("/settings/export", { method: "POST", body: jsonBody(body) });
  },
};
