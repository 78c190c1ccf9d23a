export type Target = (
  | { testId: string }
  | { role: string; name?: string | RegExp; exact?: boolean }
  | { label: string | RegExp }
  | { placeholder: string | RegExp }
  | { text: string | RegExp }
  | { selector: string }
) & { hasText?: string | RegExp; in?: Target };

export type Step =
  | { press: Target }
  | { double: Target }
  | { fill: Target; text: string }
  | { see: Target }
  | { notify: Record<string, unknown> };

export interface Walk {
  control: string;
  route: string;
  seed?: Record<string, unknown>;
  localAgent?: Record<string, unknown>;
  focused?: boolean;
  reach: Step[];
  press: Target;
  write: { method: string; path: string };
  shows?: { count: Target; by: number };
  slides?: boolean;
}

export declare function daysFromNow(days: number): string;
export declare const WALKS: Record<string, Walk[] | { reason: string }>;
