// Page-wide toast store: newest first (the toaster shows them in the order they came), at most three; a dismissed toast leaves the list 5000 ms later.
// Each toast closes after its own duration by a timer kept here, whatever the person does with the
// toast area meanwhile (pointer over it, the focus in it, an action of another toast used). Its
// time runs only while it can be seen: one the toast area holds out of sight (no room beside an
// open overlay) keeps what it has left until it shows.
import type { ReactNode } from "react";
import { keepClearOfFailedAction } from "./keepClear";

export const TOAST_LIMIT = 3;
export const TOAST_REMOVE_DELAY = 5000;
export const TOAST_DURATION = 5000;

export interface ToastProps {
  title?: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  variant?: "default" | "destructive";
  /** Milliseconds before the toast closes by itself; Infinity keeps it until it is dismissed. */
  duration?: number;
}

export interface ToastRecord extends ToastProps {
  id: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

interface ToastState {
  toasts: ToastRecord[];
}

let state: ToastState = { toasts: [] };
const subscribers: Array<(s: ToastState) => void> = [];
const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();
const closeTimers = new Map<string, ReturnType<typeof setTimeout>>();
/** When each running close timer fires. */
const deadlines = new Map<string, number>();
/** The time left of each toast held out of sight. */
const waiting = new Map<string, number>();
const held = new Set<string>();
let counter = 0;

function setState(next: ToastState): void {
  state = next;
  for (const fn of [...subscribers]) fn(state);
}

export function getToastState(): ToastState {
  return state;
}

export function subscribeToasts(fn: (s: ToastState) => void): () => void {
  subscribers.push(fn);
  return () => {
    const i = subscribers.indexOf(fn);
    if (i !== -1) subscribers.splice(i, 1);
  };
}

function scheduleRemoval(id: string): void {
  if (removalTimers.has(id)) return;
  removalTimers.set(
    id,
    setTimeout(() => {
      removalTimers.delete(id);
      held.delete(id);
      setState({ toasts: state.toasts.filter((t) => t.id !== id) });
    }, TOAST_REMOVE_DELAY),
  );
}

function pauseCloseTimer(id: string): number | undefined {
  const timer = closeTimers.get(id);
  if (timer !== undefined) clearTimeout(timer);
  closeTimers.delete(id);
  const at = deadlines.get(id);
  deadlines.delete(id);
  return at === undefined ? undefined : Math.max(0, at - Date.now());
}

function stopCloseTimer(id: string): void {
  pauseCloseTimer(id);
  waiting.delete(id);
}

function runCloseTimer(id: string, ms: number): void {
  deadlines.set(id, Date.now() + ms);
  closeTimers.set(
    id,
    setTimeout(() => {
      closeTimers.delete(id);
      deadlines.delete(id);
      dismiss(id);
    }, ms),
  );
}

function startCloseTimer(id: string, duration: number | undefined): void {
  stopCloseTimer(id);
  const ms = duration ?? TOAST_DURATION;
  if (!Number.isFinite(ms) || ms <= 0) return;
  if (held.has(id)) waiting.set(id, ms);
  else runCloseTimer(id, ms);
}

/**
 * The toasts the area holds out of sight now (all others show): their time stops, and runs on
 * from where it stopped once they show.
 */
export function setHeldToasts(ids: Iterable<string>): void {
  const next = new Set(ids);
  for (const id of [...held]) {
    if (next.has(id)) continue;
    held.delete(id);
    const left = waiting.get(id);
    waiting.delete(id);
    if (left !== undefined) runCloseTimer(id, left);
  }
  for (const id of next) {
    if (held.has(id)) continue;
    held.add(id);
    const left = pauseCloseTimer(id);
    if (left !== undefined) waiting.set(id, left);
  }
}

export function dismiss(id?: string): void {
  const targets = id === undefined ? state.toasts : state.toasts.filter((t) => t.id === id);
  for (const t of targets) {
    stopCloseTimer(t.id);
    scheduleRemoval(t.id);
  }
  setState({ toasts: state.toasts.map((t) => (id === undefined || t.id === id ? { ...t, open: false } : t)) });
}

export function toast(props: ToastProps): { id: string; dismiss: () => void; update: (props: ToastProps) => void } {
  counter = (counter + 1) % Number.MAX_SAFE_INTEGER;
  const id = String(counter);
  const record: ToastRecord = {
    ...props,
    id,
    open: true,
    onOpenChange: (open) => {
      if (!open) dismiss(id);
    },
  };
  const kept = [record, ...state.toasts].slice(0, TOAST_LIMIT);
  for (const dropped of state.toasts.slice(TOAST_LIMIT - 1)) stopCloseTimer(dropped.id);
  setState({ toasts: kept });
  startCloseTimer(id, props.duration);
  // A failure ("destructive") toast reports on an action: the control that started it stays usable.
  if (props.variant === "destructive") keepClearOfFailedAction();
  return {
    id,
    dismiss: () => dismiss(id),
    update: (next) => {
      const current = state.toasts.find((t) => t.id === id);
      if (!current) return;
      setState({ toasts: state.toasts.map((t) => (t.id === id ? { ...t, ...next } : t)) });
      if (current.open && next.duration !== undefined) startCloseTimer(id, next.duration);
    },
  };
}

/** Test hook: empty store, counter at zero, no timers. */
export function resetToastsForTests(): void {
  for (const timer of [...removalTimers.values(), ...closeTimers.values()]) clearTimeout(timer);
  removalTimers.clear();
  closeTimers.clear();
  deadlines.clear();
  waiting.clear();
  held.clear();
  counter = 0;
  state = { toasts: [] };
}
