// The one read of the signed-in person's preferences. Reads made while one is on its way share it
// (the Today page, the notification list and the quick timer each read them as a page starts); a
// write of the preferences, or a sign-out, lets the next read ask afresh. A reply fills the
// page-wide snapshot only when no write or sign-out came after its read started.
import { apiRequest } from "./client";
import { applyRuntimeUserSettingsSnapshot, runtimeUserSettingsGeneration } from "./runtimePreferences";
import type { UserPreferences } from "@/model/types";

let reading: { generation: number; written: number; reply: Promise<UserPreferences> } | undefined;
let writes = 0;

const current = (entry: { generation: number; written: number }) =>
  entry.generation === runtimeUserSettingsGeneration() && entry.written === writes;

/** The preferences as the service holds them: a read on its way, or a new one. Shared: copy before changing. */
export function readPreferences(): Promise<UserPreferences> {
  if (reading && current(reading)) return reading.reply;
  const entry = { generation: runtimeUserSettingsGeneration(), written: writes };
  const reply = apiRequest<UserPreferences>("/settings/preferences").then((prefs) => {
    if (current(entry)) applyRuntimeUserSettingsSnapshot(prefs);
    return prefs;
  });
  const shared = { ...entry, reply };
  reading = shared;
  const done = () => {
    if (reading === shared) reading = undefined;
  };
  reply.then(done, done);
  return reply;
}

/** A write of the preferences starts: reads on their way no longer answer for them. */
export function preferencesWriteStarted(): void {
  writes++;
}
