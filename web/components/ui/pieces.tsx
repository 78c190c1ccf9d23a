// Small shared pieces of the pages.
import { forwardRef, type ButtonHTMLAttributes, type InputHTMLAttributes, type ReactNode } from "react";
import clsx from "clsx";
import { Check } from "lucide-react";

const LOGO_SIZES = { sm: 48, md: 64, lg: 80 } as const;

export function BrandLogo({ size = "lg" }: { size?: keyof typeof LOGO_SIZES }) {
  const px = LOGO_SIZES[size];
  return (
    <img
      src="/logo/norvanta-logo.svg"
      alt="澄序 Norvanta"
      width={px}
      height={px}
      style={{ width: px, height: px }}
      loading={size === "lg" ? "eager" : "lazy"}
    />
  );
}

export function GlassCard({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <div
      className={clsx(
        "rounded-3xl border border-white/60 bg-white/70 p-6 shadow-xl backdrop-blur dark:border-white/10 dark:bg-stone-900/70",
        className,
      )}
    >
      {children}
    </div>
  );
}

const inputClass =
  "w-full rounded-xl border bg-white/80 px-4 py-3 text-sm outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 dark:bg-stone-900/80";

export const GlassInput = forwardRef<
  HTMLInputElement,
  InputHTMLAttributes<HTMLInputElement> & { label?: ReactNode; error?: ReactNode }
>(function GlassInput({ label, error, className, id, ...rest }, ref) {
  return (
    <label className="block space-y-1" htmlFor={id}>
      {label ? <span className="text-sm font-medium">{label}</span> : null}
      <input
        ref={ref}
        id={id}
        className={clsx(inputClass, error ? "border-red-500" : "border-stone-200 dark:border-stone-700", className)}
        {...rest}
      />
      {error ? <span className="text-xs text-red-600">{error}</span> : null}
    </label>
  );
});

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

export function PrimaryButton({
  fullWidth = true,
  className,
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { fullWidth?: boolean }) {
  return (
    <button
      className={clsx(
        "rounded-xl bg-amber-500 px-5 py-3 text-sm font-semibold text-stone-950 shadow hover:bg-amber-600 disabled:cursor-not-allowed disabled:opacity-60",
        fullWidth && "w-full",
        className,
      )}
      {...rest}
    />
  );
}

export function ProgressBar({ total, current }: { total: number; current: number }) {
  return (
    <div className="flex gap-1" role="progressbar" aria-valuemin={0} aria-valuemax={total} aria-valuenow={current}>
      {Array.from({ length: Math.max(0, total) }, (_, i) => (
        <span
          key={i}
          className={clsx("h-1.5 flex-1 rounded-full", i < current ? "bg-amber-500" : "bg-stone-200 dark:bg-stone-700")}
        />
      ))}
    </div>
  );
}

export function SurveyOption({
  label,
  colorClass,
  onClick,
  selected,
}: {
  label: ReactNode;
  colorClass?: string;
  onClick?: () => void;
  selected?: boolean;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      aria-pressed={Boolean(selected)}
      className={clsx(
        "flex w-full items-center gap-3 rounded-xl border px-4 py-3 text-left text-sm",
        selected ? "border-amber-500 bg-amber-50 dark:bg-amber-900/30" : "border-stone-200 dark:border-stone-700",
      )}
    >
      <span className={clsx("h-8 w-1.5 rounded-full", colorClass ?? "bg-amber-400")} />
      <span className="flex-1">{label}</span>
      <span
        className={clsx(
          "flex h-5 w-5 items-center justify-center rounded-full border",
          selected ? "border-amber-500 bg-amber-500 text-stone-950" : "border-stone-300",
        )}
      >
        {selected ? <Check className="h-3 w-3" /> : null}
      </span>
    </button>
  );
}
