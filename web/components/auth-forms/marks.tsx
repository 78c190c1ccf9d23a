import { CheckCircle2, XCircle } from "lucide-react";

export function SuccessMark() {
  return (
    <div className="flex justify-center" data-testid="success-mark">
      <span className="flex h-16 w-16 items-center justify-center rounded-full bg-emerald-100 text-emerald-600 dark:bg-emerald-900/40 dark:text-emerald-300">
        <CheckCircle2 className="h-9 w-9" aria-hidden="true" />
      </span>
    </div>
  );
}

export function FailureMark() {
  return (
    <div className="flex justify-center" data-testid="failure-mark">
      <span className="flex h-16 w-16 items-center justify-center rounded-full bg-red-100 text-red-600 dark:bg-red-900/40 dark:text-red-300">
        <XCircle className="h-9 w-9" aria-hidden="true" />
      </span>
    </div>
  );
}

export function InlineSpinner({ className = "h-4 w-4" }: { className?: string }) {
  return (
    <span
      aria-hidden="true"
      className={`inline-block animate-spin rounded-full border-2 border-current border-t-transparent ${className}`}
    />
  );
}
