// Page-wide toast store: newest first (the toaster shows them in the order they came), at most three; a dismissed toast leaves the list 5000 ms later.
// Each toast closes after its own duration by a timer kept here, whatever the person does with the
// toast area meanwhile (pointer over it, the focus in it, an action of another toast used).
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
      setState({ toasts: state.toasts.filter((t) => t.id !== id) });
    }, TOAST_REMOVE_DELAY),
  );
}

function stopCloseTimer(id: string): void {
  const timer = closeTimers.get(id);
  if (timer !== undefined) clearTimeout(timer);
  closeTimers.delete(id);
}

function startCloseTimer(id: string, duration: number | undefined): void {
  stopCloseTimer(id);
  const ms = duration ?? TOAST_DURATION;
  if (!Number.isFinite(ms) || ms <= 0) return;
  closeTimers.set(
    id,
    setTimeout(() => {
      closeTimers.delete(id);
      dismiss(id);
    }, ms),
  );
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
  counter = 0;
  state = { toasts: [] };
}
