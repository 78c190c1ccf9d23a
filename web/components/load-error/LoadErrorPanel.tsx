// A page's load failure: the error text and a button that loads again.
import type { ReactNode } from "react";
import { Button } from "@/components/ui/Button";

export function LoadErrorPanel({
  error,
  retryLabel,
  onRetry,
}: {
  error: ReactNode;
  retryLabel: string;
  onRetry: () => void;
}) {
  return (
    <div className="space-y-3 rounded-3xl bg-rose-50 p-6 text-center dark:bg-rose-950/30">
      <p className="text-sm text-rose-700" role="alert">
        {error}
      </p>
      <Button type="button" className="px-4 py-2 text-sm" onClick={onRetry}>
        {retryLabel}
      </Button>
    </div>
  );
}
