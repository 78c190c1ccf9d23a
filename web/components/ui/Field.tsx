// Text fields. A field's label names its input, and its error is tied to it and marks it invalid,
// so a screen reader announces both.
import { forwardRef, useId, type InputHTMLAttributes, type ReactNode } from "react";
import clsx from "clsx";

const inputClass =
  "w-full rounded-xl border bg-white/80 px-4 py-3 text-sm outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 dark:bg-stone-900/80";

export type FieldProps = InputHTMLAttributes<HTMLInputElement> & { label?: ReactNode; error?: ReactNode };

export const Field = forwardRef<HTMLInputElement, FieldProps>(function Field(
  { label, error, className, id, ...rest },
  ref,
) {
  const errorId = `${useId()}-error`;
  return (
    <label className="block space-y-1" htmlFor={id}>
      {label ? <span className="text-sm font-medium">{label}</span> : null}
      <input
        ref={ref}
        id={id}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? errorId : undefined}
        className={clsx(inputClass, error ? "border-red-500" : "border-stone-200 dark:border-stone-700", className)}
        {...rest}
      />
      {error ? (
        <span id={errorId} className="text-xs text-red-600">
          {error}
        </span>
      ) : null}
    </label>
  );
});

export const GlassInput = Field;

export const AdornedInput = forwardRef<
  HTMLInputElement,
  InputHTMLAttributes<HTMLInputElement> & { leftAdornment?: ReactNode; rightAdornment?: ReactNode }
>(function AdornedInput({ leftAdornment, rightAdornment, className, ...rest }, ref) {
  return (
    <div className="relative">
      {leftAdornment ? <div className="absolute inset-y-0 left-3 flex items-center">{leftAdornment}</div> : null}
      <input
        ref={ref}
        className={clsx(
          inputClass,
          "border-stone-200 dark:border-stone-700",
          leftAdornment && "pl-11",
          rightAdornment && "pr-11",
          className,
        )}
        {...rest}
      />
      {rightAdornment ? <div className="absolute inset-y-0 right-3 flex items-center">{rightAdornment}</div> : null}
    </div>
  );
});
