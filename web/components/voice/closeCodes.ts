// What the close of a voice socket means for the page.
export interface VoiceCloseOutcome {
  /** Error text to report; none for a normal close. */
  error?: string;
  /** Status for the speech-to-text socket's error, when the service refused the session. */
  status?: "401" | "403";
  /** Whether a socket that closed by itself is opened again after RECONNECT_DELAY_MS. */
  reconnect: boolean;
}

export const RECONNECT_DELAY_MS = 3000;

export function describeVoiceClose(code: number | undefined, reason: string | undefined): VoiceCloseOutcome {
  const why = (reason ?? "").trim();
  if (code === 1000) return { reconnect: false };
  if (code === 4401) return { error: `401 ${why || "not_authenticated"}`, status: "401", reconnect: false };
  if (code === 4403) return { error: `403 ${why || "forbidden"}`, status: "403", reconnect: false };
  if (code !== undefined && code > 0) {
    return { error: why ? `WebSocket closed (${code}): ${why}` : `WebSocket closed (${code})`, reconnect: true };
  }
  return { error: "WebSocket connection error", reconnect: true };
}
