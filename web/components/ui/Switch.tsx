// An on/off switch. `label` names it when no visible text does (a <label> around it names it too).
// While a change is being saved (`saving`) it keeps the focus and reads as disabled, and a press
// does nothing (a double or triple click is one change).
import clsx from "clsx";

export function Switch({
  checked,
  disabled,
  saving = false,
  onChange,
  label,
  testId,
}: {
  checked: boolean;
  disabled?: boolean;
  saving?: boolean;
  onChange: (v: boolean) => void;
  label?: string;
  testId?: string;
}) {
  const shown = checked;
  return (
    <button
      type="button"
      role="switch"
      aria-checked={shown}
      aria-label={label}
      aria-disabled={saving || undefined}
      disabled={disabled}
      onClick={() => {
        if (!saving) onChange(!checked);
      }}
      data-testid={testId}
      className={clsx(
        "relative inline-flex h-6 w-11 shrink-0 items-center rounded-full transition-colors disabled:cursor-not-allowed disabled:opacity-60 aria-disabled:cursor-wait aria-disabled:opacity-60",
        shown ? "bg-amber-500" : "bg-stone-300 dark:bg-stone-600",
      )}
    >
      <span
        className={clsx(
          "inline-block h-5 w-5 rounded-full bg-white shadow transition-transform",
          shown ? "translate-x-5" : "translate-x-0.5",
        )}
      />
    </button>
  );
}
