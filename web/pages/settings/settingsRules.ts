// Pure rules of the settings page.
import type { AssistantPersonalization } from "@/model/types";

export const REMINDER_STYLES = ["standard", "gentle", "guardrail"] as const;
export const TIME_ESTIMATIONS = ["conservative", "normal", "aggressive"] as const;
export const TODAY_ENTRY_VIEWS = ["starter", "default", "text"] as const;
export const FOCUS_DURATIONS = [15, 20, 25, 30, 45, 60] as const;
export const SYNC_STATUSES = ["synced", "syncing", "offline", "error"] as const;
export const ACTION_TENDENCIES = ["gentle", "balanced", "proactive"] as const;
export const CORE_FIELDS = [
  "assistant_name",
  "assistant_personality",
  "action_tendency",
  "preferred_user_address",
] as const;

export type SyncStatus = (typeof SYNC_STATUSES)[number];

/** The reminder style the picker shows: the stored one, else the first. */
export function shownReminderStyle(value: unknown): (typeof REMINDER_STYLES)[number] {
  return (REMINDER_STYLES as readonly unknown[]).includes(value)
    ? (value as (typeof REMINDER_STYLES)[number])
    : REMINDER_STYLES[0];
}

/** A sync status outside the known four shows as a sync problem; none shows as synced. */
export function shownSyncStatus(value: unknown): SyncStatus {
  if (value === undefined || value === null) return "synced";
  return (SYNC_STATUSES as readonly unknown[]).includes(value) ? (value as SyncStatus) : "error";
}

/** The name shown for the account: its display name, else the part of the email before "@", else none. */
export function shownName(
  displayName: string | null | undefined,
  email: string | null | undefined,
): string | undefined {
  const name = displayName?.trim();
  if (name) return name;
  const local = email?.split("@")[0]?.trim();
  return local || undefined;
}

/** A preference change may start only with the page loaded and no other change in flight. */
export function canChangePreference(loaded: boolean, updating: boolean): boolean {
  return loaded && !updating;
}

/** The confirm button of the account deletion opens when the typed text is the keyword. */
export function isDeleteKeyword(typed: string, keyword: string): boolean {
  return typed.trim().toLowerCase() === keyword.toLowerCase();
}

export function isImageFile(file: { type?: string }): boolean {
  return typeof file.type === "string" && file.type.startsWith("image/");
}

/** The stored path of an upload reply: `file_path`, else `path`. */
export function uploadedPath(reply: unknown): string {
  const r = (reply ?? {}) as { file_path?: unknown; path?: unknown };
  if (typeof r.file_path === "string" && r.file_path) return r.file_path;
  if (typeof r.path === "string" && r.path) return r.path;
  throw new Error("upload_missing_file_path");
}

// ---- assistant setup ----

export interface PersonalizationFields {
  name: string;
  personality: string;
  tendency: string;
  address: string;
  background: string;
}

export function fieldsOf(record: AssistantPersonalization): PersonalizationFields {
  return {
    name: record.assistant_name ?? "",
    personality: record.assistant_personality ?? "",
    tendency: record.action_tendency || "balanced",
    address: record.preferred_user_address ?? "",
    background: record.user_background ?? "",
  };
}

const orNull = (text: string): string | null => (text.trim() ? text.trim() : null);

export function personalizationChanged(fields: PersonalizationFields, record: AssistantPersonalization): boolean {
  return (
    orNull(fields.name) !== (record.assistant_name ?? null) ||
    orNull(fields.personality) !== (record.assistant_personality ?? null) ||
    orNull(fields.address) !== (record.preferred_user_address ?? null) ||
    fields.tendency !== (record.action_tendency || "balanced") ||
    fields.background.trim() !== (record.user_background ?? "")
  );
}

export function personalizationPayload(fields: PersonalizationFields): Partial<AssistantPersonalization> {
  return {
    assistant_name: orNull(fields.name),
    assistant_personality: orNull(fields.personality),
    action_tendency: orNull(fields.tendency),
    preferred_user_address: orNull(fields.address),
    user_background: orNull(fields.background),
  };
}

/** The reset button is live when a compiled background exists and differs from the field. */
export function canResetBackground(compiled: string | null | undefined, field: string): boolean {
  const text = (compiled ?? "").trim();
  return text !== "" && text !== field.trim();
}

/** The catalog key of a missing field's label, or the name itself. */
export function missingFieldLabel(name: string, t: (key: string) => string): string {
  return (CORE_FIELDS as readonly string[]).includes(name) ? t(`missingFields.${name}`) : name;
}
