// Pure list rules of the bell: the remembered stream ids and the short list.
import type { AppNotification } from "@/model/types";

export const REMEMBERED_IDS = 50;
export const BELL_LIST_SIZE = 5;

/** Remembers an id; answers false when it was remembered already. Forgets the oldest beyond 50. */
export function rememberId(seen: string[], id: string): boolean {
  if (seen.includes(id)) return false;
  seen.push(id);
  while (seen.length > REMEMBERED_IDS) seen.shift();
  return true;
}

export function prependNotification(list: AppNotification[], n: AppNotification): AppNotification[] {
  return [n, ...list.filter((x) => x.id !== n.id)].slice(0, BELL_LIST_SIZE);
}

export function parseNotification(data: string): AppNotification | null {
  const value: unknown = JSON.parse(data);
  if (!value || typeof value !== "object" || typeof (value as { id?: unknown }).id !== "string") return null;
  return value as AppNotification;
}
