// Small shared pieces of the pages; the button, card, field and progress pieces live in files of
// their own and are offered here as well.
import type { ReactNode } from "react";
import { useTranslations } from "use-intl";
import clsx from "clsx";
import { Check } from "lucide-react";

export { Button, PrimaryButton } from "./Button";
export { Card, GlassCard } from "./Card";
export { AdornedInput, Field, GlassInput } from "./Field";
export { ProgressBar } from "./ProgressBar";

const LOGO_SIZES = { sm: 48, md: 64, lg: 80 } as const;

export function BrandLogo({ size = "lg" }: { size?: keyof typeof LOGO_SIZES }) {
  const px = LOGO_SIZES[size];
  const name = useTranslations("Metadata")("siteName");
  return (
    <img
      src="/logo/norvanta-logo.svg"
      alt={name}
      width={px}
      height={px}
      style={{ width: px, height: px }}
      loading={size === "lg" ? "eager" : "lazy"}
    />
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
