import * as ToastPrimitive from "@radix-ui/react-toast";
import { layerTrigger, type LayerId } from "@/components/layer";

export function ToastActionButton({
  label,
  altText,
  onClick,
  opens,
}: {
  label: string;
  altText: string;
  onClick: () => void;
  /** The overlay the action opens, if it opens one. */
  opens?: LayerId;
}) {
  return (
    <ToastPrimitive.Action
      altText={altText}
      onClick={onClick}
      {...(opens ? layerTrigger(opens) : {})}
      className="shrink-0 self-center rounded-full border border-amber-300 px-3 py-1 text-xs font-semibold text-amber-800 hover:bg-amber-50 dark:border-amber-700 dark:text-amber-200 dark:hover:bg-amber-900/30"
    >
      {label}
    </ToastPrimitive.Action>
  );
}
