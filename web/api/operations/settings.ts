import { apiRequest, jsonBody } from "../client";
import { isPlainObject } from "../ApiError";
import { applyRuntimeUserSettingsSnapshot } from "../runtimePreferences";
import { preferencesWriteStarted, readPreferences } from "../preferencesRead";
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
    preferencesWriteStarted();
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
