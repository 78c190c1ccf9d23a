import * as ToastPrimitive from "@radix-ui/react-toast";

export function ToastActionButton({
  label,
  altText,
  onClick,
}: {
  label: string;
  altText: string;
  onClick: () => void;
}) {
  return (
    <ToastPrimitive.Action
      altText={altText}
      onClick={onClick}
      className="shrink-0 self-center rounded-full border border-amber-300 px-3 py-1 text-xs font-semibold text-amber-800 hover:bg-amber-50 dark:border-amber-700 dark:text-amber-200 dark:hover:bg-amber-900/30"
    >
      {label}
    </ToastPrimitive.Action>
  );
}
