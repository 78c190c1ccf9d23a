// How far something has come: `value` of `max`. Drawn as one bar filled to that share (at least
// `minPercent` of it, so a small share still shows), or with `segmented` as `max` short segments of
// which the first `value` are filled (the steps of a set-up). With a `label` it is a progress bar
// for assistive technology; without one it only draws what a text beside it says.
import clsx from "clsx";

export function ProgressBar({
  value,
  max = 100,
  segmented = false,
  minPercent = 0,
  label,
  fill = "bg-amber-500",
  track = "bg-stone-200 dark:bg-stone-700",
  className = "h-2",
}: {
  value: number;
  max?: number;
  segmented?: boolean;
  minPercent?: number;
  label?: string;
  /** Classes of the filled part and of the rest. */
  fill?: string;
  track?: string;
  /** The bar's height and place. */
  className?: string;
}) {
  const total = Math.max(0, max);
  const done = Math.min(Math.max(0, value || 0), total);
  const meaning = label
    ? { role: "progressbar", "aria-label": label, "aria-valuemin": 0, "aria-valuemax": total, "aria-valuenow": done }
    : { "aria-hidden": true };
  if (segmented) {
    return (
      <div className={clsx("flex gap-1", className)} {...meaning}>
        {Array.from({ length: total }, (_, i) => (
          <span key={i} className={clsx("h-full flex-1 rounded-full", i < done ? fill : track)} />
        ))}
      </div>
    );
  }
  const share = total > 0 ? (done / total) * 100 : 0;
  return (
    <div className={clsx("w-full overflow-hidden rounded-full", track, className)} {...meaning}>
      <div className={clsx("h-full rounded-full", fill)} style={{ width: `${Math.max(minPercent, share)}%` }} />
    </div>
  );
}
