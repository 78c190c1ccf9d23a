// Progress in steps: `total` short segments in a row, the first `current` of them filled.
import clsx from "clsx";

export function ProgressBar({ total, current, label }: { total: number; current: number; label?: string }) {
  const segments = Math.max(0, total);
  const filled = Math.min(Math.max(0, current), segments);
  return (
    <div
      className="flex gap-1"
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={segments}
      aria-valuenow={filled}
    >
      {Array.from({ length: segments }, (_, i) => (
        <span
          key={i}
          className={clsx("h-1.5 flex-1 rounded-full", i < filled ? "bg-amber-500" : "bg-stone-200 dark:bg-stone-700")}
        />
      ))}
    </div>
  );
}
