// The frosted card that holds a form or a step.
import type { HTMLAttributes } from "react";
import clsx from "clsx";

export function Card({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      className={clsx(
        "rounded-3xl border border-white/60 bg-white/70 p-6 shadow-xl backdrop-blur dark:border-white/10 dark:bg-stone-900/70",
        className,
      )}
      {...rest}
    />
  );
}

export { Card as GlassCard };
