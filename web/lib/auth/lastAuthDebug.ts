// The record of the last sign-in failure, kept in local storage for diagnosis only. It holds codes
// and messages from the service, never what the person typed.
import { ApiError, isPlainObject } from "@/api/ApiError";

export const LAST_AUTH_DEBUG_KEY = "norvanta:last-auth-debug";

export interface EmailLoginFailureRecord {
  at: string;
  flow: "email_login";
  messageKey: string;
  rawMessage: string | null;
  errorName: string | null;
  apiStatus?: number;
  apiDetail?: string | null;
  apiMessage?: string | null;
}

export interface ThirdPartyFailureRecord {
  at: string;
  flow: "third_party";
  provider: "apple" | "google";
  errorCode: string;
  messageKey: string;
}

export function emailLoginFailureRecord(err: unknown, messageKey: string, at: Date): EmailLoginFailureRecord {
  const isError = err instanceof Error;
  const raw = isError && typeof err.message === "string" ? err.message.trim() : "";
  const record: EmailLoginFailureRecord = {
    at: at.toISOString(),
    flow: "email_login",
    messageKey,
    rawMessage: raw ? raw : null,
    errorName: isError && err.name ? err.name : null,
  };
  if (err instanceof ApiError) {
    record.apiStatus = err.status;
    if (isPlainObject(err.body)) {
      record.apiDetail = typeof err.body.detail === "string" ? err.body.detail : null;
      record.apiMessage = typeof err.body.message === "string" ? err.body.message : null;
    }
  }
  return record;
}

export function writeLastAuthDebug(record: EmailLoginFailureRecord | ThirdPartyFailureRecord): void {
  try {
    window.localStorage.setItem(LAST_AUTH_DEBUG_KEY, JSON.stringify(record));
  } catch {
    // Diagnosis only: a full or blocked storage changes nothing for the person.
  }
}
