// Page-wide toast store: newest first, at most three; a dismissed toast leaves the list 5000 ms later.
import type { ReactNode } from "react";

export const TOAST_LIMIT = 3;
export const TOAST_REMOVE_DELAY = 5000;

export interface ToastProps {
  title?: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  variant?: "default" | "destructive";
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

export function dismiss(id?: string): void {
  const targets = id === undefined ? state.toasts : state.toasts.filter((t) => t.id === id);
  for (const t of targets) scheduleRemoval(t.id);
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
  setState({ toasts: [record, ...state.toasts].slice(0, TOAST_LIMIT) });
  return {
    id,
    dismiss: () => dismiss(id),
    update: (next) => setState({ toasts: state.toasts.map((t) => (t.id === id ? { ...t, ...next } : t)) }),
  };
}

/** Test hook: empty store, counter at zero, no timers. */
export function resetToastsForTests(): void {
  for (const timer of removalTimers.values()) clearTimeout(timer);
  removalTimers.clear();
  counter = 0;
  state = { toasts: [] };
}
