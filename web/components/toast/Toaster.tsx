import * as ToastPrimitive from "@radix-ui/react-toast";
import { useState } from "react";
import { X } from "lucide-react";
import clsx from "clsx";
import { useToast } from "./useToast";

// Along the top of a narrow window; from 640 px on, 420 px wide in the bottom right corner, lifted
// above the bottom bar while that bar shows (below 768 px). Only the toasts themselves take the
// pointer, so the area's padding never swallows a click meant for the page beneath.
const VIEWPORT_CLASS =
  "pointer-events-none fixed top-0 z-[100] flex max-h-screen w-full flex-col-reverse gap-2 p-4 " +
  "sm:bottom-[calc(4rem+env(safe-area-inset-bottom))] sm:right-0 sm:top-auto sm:max-w-[420px] sm:flex-col md:bottom-0";

/**
 * The toast area pauses its close timers while it holds the focus. A toast's action moves the focus
 * onto the area as it closes; when that was the last open toast the area stops listening for the
 * focus to leave, and every later toast would wait forever. Each time the area empties it is built
 * anew, so the next toast starts with running timers.
 */
function useAreaGeneration(anyOpen: boolean): number {
  const [area, setArea] = useState({ generation: 0, anyOpen });
  if (area.anyOpen !== anyOpen) setArea({ generation: area.generation + (anyOpen ? 0 : 1), anyOpen });
  return area.generation;
}

export function Toaster() {
  const { toasts } = useToast();
  const generation = useAreaGeneration(toasts.some((t) => t.open));
  return (
    <ToastPrimitive.Provider key={generation} swipeDirection="right" duration={5000}>
      {toasts.map(({ id, title, description, action, variant, duration, open, onOpenChange }) => (
        <ToastPrimitive.Root
          key={id}
          open={open}
          onOpenChange={onOpenChange}
          duration={duration}
          data-variant={variant ?? "default"}
          className={clsx(
            "pointer-events-auto relative flex w-full items-start justify-between gap-3 rounded-xl border p-4 pr-8 shadow-lg",
            "data-[swipe=move]:translate-x-[var(--radix-toast-swipe-move-x)] data-[state=closed]:opacity-0",
            variant === "destructive"
              ? "border-red-600 bg-red-600 text-white"
              : "border-amber-200 bg-white text-stone-900 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-100",
          )}
        >
          <div className="grid gap-1">
            {title ? <ToastPrimitive.Title className="text-sm font-semibold">{title}</ToastPrimitive.Title> : null}
            {description ? (
              <ToastPrimitive.Description className="text-sm opacity-90">{description}</ToastPrimitive.Description>
            ) : null}
          </div>
          {action}
          <ToastPrimitive.Close
            aria-label="Close"
            className="absolute right-2 top-2 rounded p-1 opacity-70 hover:opacity-100"
          >
            <X className="h-4 w-4" />
          </ToastPrimitive.Close>
        </ToastPrimitive.Root>
      ))}
      <ToastPrimitive.Viewport className={VIEWPORT_CLASS} data-testid="toast-area" />
    </ToastPrimitive.Provider>
  );
}
