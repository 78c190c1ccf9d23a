// Addresses of the voice sockets on the cloud service.
export const VAD_SOCKET_PATH = "/api/v1/voice/ws/vad";
export const STT_SOCKET_PATH = "/api/v1/voice/ws/stt";
export const TTS_SOCKET_PATH = "/api/v1/voice/ws/tts";

/** The API origin as a socket origin, then the path and every query parameter with a value. */
export function buildVoiceSocketUrl(
  apiBase: string,
  path: string,
  query: Record<string, string | number | boolean | undefined> = {},
): string {
  const origin = apiBase
    .replace(/\/$/, "")
    .replace(/^http:\/\//i, "ws://")
    .replace(/^https:\/\//i, "wss://");
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) if (value !== undefined) params.append(key, String(value));
  const text = params.toString();
  return `${origin}${path.startsWith("/") ? path : `/${path}`}${text ? `?${text}` : ""}`;
}
