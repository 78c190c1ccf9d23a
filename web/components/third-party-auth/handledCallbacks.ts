// Callback addresses this window has already acted on, so that one delivered twice (at start-up
// and as an event, or by two launches) is acted on once.
import { DESKTOP_AUTH_FLOW_TTL_MS, parseObjectStore } from "./pendingFlows";

export const HANDLED_CALLBACKS_STORAGE_KEY = "norvanta.desktop-auth.handled-callbacks";

/** True when the address is new (and is now recorded); false when it was handled within ten minutes. */
export function markCallbackHandled(url: string, now: number = Date.now()): boolean {
  let store: Record<string, number> = {};
  try {
    store = parseObjectStore<number>(sessionStorage.getItem(HANDLED_CALLBACKS_STORAGE_KEY));
  } catch {
    store = {};
  }
  const kept: Record<string, number> = {};
  for (const [key, at] of Object.entries(store))
    if (typeof at === "number" && now - at <= DESKTOP_AUTH_FLOW_TTL_MS) kept[key] = at;
  const seen = Object.prototype.hasOwnProperty.call(kept, url);
  if (!seen) kept[url] = now;
  try {
    sessionStorage.setItem(HANDLED_CALLBACKS_STORAGE_KEY, JSON.stringify(kept));
  } catch {
    // Without storage every delivery is handled; the completion page still redeems once.
  }
  return !seen;
}
