// The page-wide queue of achievements to celebrate, one at a time.
import { useEffect, useState } from "react";
import type { Achievement } from "@/model/types";

export interface AchievementQueueEntry {
  achievement: Achievement;
  mode: "new" | "replay";
}

let entries: AchievementQueueEntry[] = [];
const seenAsNew = new Set<string>();
const subscribers = new Set<(q: AchievementQueueEntry[]) => void>();

export function achievementIdentity(a: Pick<Achievement, "id" | "unlocked_at">): string {
  return `${a.id}:${a.unlocked_at ?? ""}`;
}

function publish(next: AchievementQueueEntry[]): void {
  entries = next;
  for (const fn of [...subscribers]) fn(entries);
}

export function getAchievementQueue(): AchievementQueueEntry[] {
  return entries;
}

export function enqueueAchievementUnlocks(list: Achievement[]): void {
  const queued = new Set(entries.map((e) => achievementIdentity(e.achievement)));
  const added: AchievementQueueEntry[] = [];
  for (const achievement of list) {
    const identity = achievementIdentity(achievement);
    if (seenAsNew.has(identity) || queued.has(identity)) continue;
    seenAsNew.add(identity);
    queued.add(identity);
    added.push({ achievement, mode: "new" });
  }
  if (added.length) publish([...entries, ...added]);
}

export function replayAchievementUnlock(achievement: Achievement): void {
  publish([{ achievement, mode: "replay" }, ...entries]);
}

export function dismissCurrentAchievementUnlock(): void {
  if (entries.length) publish(entries.slice(1));
}

export function useAchievementUnlockQueue(): AchievementQueueEntry[] {
  const [queue, setQueue] = useState(entries);
  useEffect(() => {
    subscribers.add(setQueue);
    setQueue(entries);
    return () => {
      subscribers.delete(setQueue);
    };
  }, []);
  return queue;
}

/** Test hook: a fresh page life. */
export function resetAchievementQueueForTests(): void {
  entries = [];
  seenAsNew.clear();
}
