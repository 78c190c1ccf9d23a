// Buttons. The primary one is the amber theme colour with dark text: white on amber reads at
// about 2:1, dark text at well over 4.5:1, also on the darker hover tone.
import type { ButtonHTMLAttributes } from "react";
import clsx from "clsx";

export type ButtonVariant = "primary" | "secondary";

export const BUTTON_TONES: Record<ButtonVariant, string> = {
  primary: "bg-amber-500 text-stone-950 hover:bg-amber-600",
  secondary:
    "border border-stone-200 text-stone-700 hover:bg-stone-50 dark:border-stone-700 dark:text-stone-200 dark:hover:bg-stone-800",
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  /** "pill" for fully round ends, "square" for small corners, else the usual rounded ones. */
  shape?: "rounded" | "pill" | "square";
  fullWidth?: boolean;
  /** The accessible name of a button that shows only an icon. */
  label?: string;
}

export function Button({
  variant = "primary",
  shape = "rounded",
  fullWidth = false,
  label,
  className,
  ...rest
}: ButtonProps) {
  return (
    <button
      aria-label={label}
      title={label}
      className={clsx(
        BUTTON_TONES[variant],
        { rounded: "rounded-xl", pill: "rounded-full", square: "rounded-lg" }[shape],
        "font-semibold disabled:cursor-not-allowed disabled:opacity-60",
        fullWidth && "w-full",
        className,
      )}
      {...rest}
    />
  );
}

/** The full-width primary button of the sign-in, sign-up and onboarding forms. */
export function PrimaryButton({ fullWidth = true, className, ...rest }: ButtonProps) {
  return <Button fullWidth={fullWidth} className={clsx("px-5 py-3 text-sm shadow", className)} {...rest} />;
}
