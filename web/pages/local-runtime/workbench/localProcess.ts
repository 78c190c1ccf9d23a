// Shared rules of the local process views: constants, statuses and the parsing of typed inputs.
import { NUMERIC_DATE_TIME, formatLocalizedDateTime } from "@/locale/format";

export const LOCAL_PROCESS_LOG_TAIL_MAX_BYTES = 131072;
export const LOCAL_PROCESS_MAX_PREVIEW_CHARS = 120000;
export const LOCAL_PROCESS_POLL_INTERVAL_MS = 700;
export const LOCAL_PROCESS_POLL_MAX_BYTES = 65536;

export type LocalProcessInputErrorCode = "integerRequired" | "nonNegativeRequired" | "positiveRequired";

export class LocalProcessInputError extends Error {
  readonly code: LocalProcessInputErrorCode;
  constructor(code: LocalProcessInputErrorCode) {
    super(code);
    this.name = "LocalProcessInputError";
    this.code = code;
  }
}

export function isTerminalLocalProcessStatus(status: string | null | undefined): boolean {
  return status !== "running" && status !== "terminating";
}

export function formatLocalProcessError(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

export function formatLocalProcessTimestamp(value: string | null | undefined, locale = "zh-CN"): string | undefined {
  if (!value) return undefined;
  return formatLocalizedDateTime(value, locale, NUMERIC_DATE_TIME) ?? value;
}

export type StatusTone = "running" | "stopping" | "success" | "warning" | "danger" | "idle";

export interface LocalProcessStatusLabels {
  running: string;
  terminating: string;
  completed: string;
  timedOut: string;
  terminated: string;
  failed: string;
  idle: string;
}

export const STATUS_BADGE_CLASS: Record<StatusTone, string> = {
  running: "bg-sky-100 text-sky-800 dark:bg-sky-900/40 dark:text-sky-200",
  stopping: "bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-200",
  success: "bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-200",
  warning: "bg-orange-100 text-orange-800 dark:bg-orange-900/40 dark:text-orange-200",
  danger: "bg-red-100 text-red-800 dark:bg-red-900/40 dark:text-red-200",
  idle: "bg-stone-100 text-stone-700 dark:bg-stone-800 dark:text-stone-300",
};

export function getLocalProcessStatusMeta(
  status: string | null | undefined,
  labels: LocalProcessStatusLabels,
): { label: string; tone: StatusTone; className: string } {
  const l = labels;
  const pick = (label: string, tone: StatusTone) => ({ label, tone, className: STATUS_BADGE_CLASS[tone] });
  switch (status) {
    case "running":
      return pick(l.running, "running");
    case "terminating":
      return pick(l.terminating, "stopping");
    case "completed":
      return pick(l.completed, "success");
    case "timed_out":
      return pick(l.timedOut, "warning");
    case "terminated":
      return pick(l.terminated, "warning");
    case "failed":
      return pick(l.failed, "danger");
    default:
      return pick(l.idle, "idle");
  }
}

const ARG_WORD = /"([^"]*)"|'([^']*)'|(\S+)/g;

/** Splits one typed line into argument words; quoted runs keep their blanks and lose their quotes. */
export function parseLocalProcessArgsInput(text: string): string[] {
  const straight = text.replace(/[\u201C\u201D]/g, '"').replace(/[\u2018\u2019]/g, "'");
  const words: string[] = [];
  for (const match of straight.matchAll(ARG_WORD)) {
    const word = match[1] ?? match[2] ?? match[3] ?? "";
    if (word) words.push(word);
  }
  return words;
}

/** Reads an optional whole number; blank gives undefined. */
export function parseOptionalLocalProcessInteger(
  text: string,
  options: { allowZero?: boolean } = {},
): number | undefined {
  const trimmed = text.trim();
  if (!trimmed) return undefined;
  const value = Number(trimmed);
  if (!Number.isInteger(value)) throw new LocalProcessInputError("integerRequired");
  if (value < 0 || (value === 0 && !options.allowZero)) {
    throw new LocalProcessInputError(options.allowZero ? "nonNegativeRequired" : "positiveRequired");
  }
  return value;
}
