import type { ReactNode } from "react";
import { AppleMark, GoogleMark } from "@/components/third-party-auth/ProviderMarks";

const buttonClass =
  "flex w-full items-center justify-center gap-3 rounded-xl border px-4 py-3 text-sm font-medium shadow-sm transition-colors disabled:cursor-not-allowed disabled:opacity-60";

/** The Apple and Google buttons and the divider before the email form. */
export function ThirdPartyButtons({
  appleLabel,
  googleLabel,
  divider,
  onApple,
  onGoogle,
}: {
  appleLabel: ReactNode;
  googleLabel: ReactNode;
  divider: ReactNode;
  onApple: () => void;
  onGoogle: () => void;
}) {
  return (
    <div className="space-y-3">
      <button
        type="button"
        onClick={onApple}
        data-testid="apple-sign-in"
        className={`${buttonClass} border-stone-900 bg-stone-900 text-white hover:bg-stone-800 dark:border-white dark:bg-white dark:text-stone-900 dark:hover:bg-stone-100`}
      >
        <AppleMark />
        <span>{appleLabel}</span>
      </button>
      <button
        type="button"
        onClick={onGoogle}
        data-testid="google-sign-in"
        className={`${buttonClass} border-stone-200 bg-white text-stone-800 hover:bg-stone-50 dark:border-stone-700 dark:bg-stone-800 dark:text-stone-100 dark:hover:bg-stone-700`}
      >
        <GoogleMark />
        <span>{googleLabel}</span>
      </button>
      <div
        className="flex items-center gap-3 pt-1 text-xs uppercase tracking-wide text-stone-600 dark:text-stone-400"
        role="separator"
      >
        <span className="h-px flex-1 bg-stone-200 dark:bg-stone-700" />
        <span>{divider}</span>
        <span className="h-px flex-1 bg-stone-200 dark:bg-stone-700" />
      </div>
    </div>
  );
}
