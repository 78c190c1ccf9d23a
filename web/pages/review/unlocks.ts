// Hand-off to the achievement unlock queue. The celebration overlay subscribes here; until it is
// mounted the achievements wait in the queue.
type Achievement = Record<string, unknown>;
type Listener = (queue: readonly Achievement[]) => void;

let queue: Achievement[] = [];
const listeners = new Set<Listener>();
const emit = () => listeners.forEach((l) => l(queue));

export function enqueueAchievementUnlocks(list: readonly Achievement[]): void {
  if (!list.length) return;
  queue = [...queue, ...list];
  emit();
}

export function replayAchievementUnlock(achievement: Achievement): void {
  queue = [...queue, achievement];
  emit();
}

export function subscribeAchievementUnlocks(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
