import * as ToastPrimitive from "@radix-ui/react-toast";
import { useLayoutEffect, useRef } from "react";
import { X } from "lucide-react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { useToast } from "./useToast";
import { placeToastArea, type Box } from "./placement";
import { TOAST_ROOM_VARIABLE, toastRoomWanted } from "./room";

// The whole width of a narrow window; from 640 px on, 420 px wide at the right. Which edge and how
// far from it is worked out while toasts show (see `placeToastArea`). Only the toasts themselves
// take the pointer, so the area's padding never swallows a click meant for the page beneath.
const VIEWPORT_CLASS =
  "pointer-events-none fixed left-0 z-[100] flex max-h-screen w-full gap-2 p-4 sm:left-auto sm:right-0 sm:max-w-[420px]";
const SMALL = 640;

function obstacles(): Box[] {
  const boxes: Box[] = [];
  for (const el of document.querySelectorAll<HTMLElement>("[data-toast-clear]")) {
    const r = el.getBoundingClientRect();
    if (r.width > 0 && r.height > 0 && r.bottom > 0 && r.top < window.innerHeight) boxes.push(r);
  }
  return boxes;
}

/** Lays the area out against the window's edges, frame by frame while any toast is open. */
function useAreaPlacement(anyOpen: boolean) {
  const ref = useRef<HTMLOListElement | null>(null);
  useLayoutEffect(() => {
    const root = document.documentElement;
    if (!anyOpen) {
      root.style.removeProperty(TOAST_ROOM_VARIABLE);
      return;
    }
    let frame = 0;
    const place = () => {
      const area = ref.current;
      if (!area) return;
      const r = area.getBoundingClientRect();
      const room = toastRoomWanted();
      const placed = room
        ? { edge: "top" as const, offset: 0 }
        : placeToastArea({
            viewportHeight: window.innerHeight,
            area: { left: r.left, right: r.right, height: r.height },
            obstacles: obstacles(),
            prefer: window.innerWidth < SMALL ? "top" : "bottom",
          });
      const [near, far] = placed.edge === "top" ? ["top", "bottom"] : ["bottom", "top"];
      area.style.setProperty(near, `${placed.offset}px`);
      area.style.setProperty(far, "auto");
      area.style.flexDirection = placed.edge === "top" ? "column-reverse" : "column";
      area.dataset.edge = placed.edge;
      if (room) root.style.setProperty(TOAST_ROOM_VARIABLE, `${Math.ceil(r.height)}px`);
      else root.style.removeProperty(TOAST_ROOM_VARIABLE);
    };
    const loop = () => {
      place();
      frame = requestAnimationFrame(loop);
    };
    loop();
    return () => {
      cancelAnimationFrame(frame);
      root.style.removeProperty(TOAST_ROOM_VARIABLE);
    };
  }, [anyOpen]);
  return ref;
}

export function Toaster() {
  const t = useTranslations("Toaster");
  const { toasts } = useToast();
  const areaRef = useAreaPlacement(toasts.some((item) => item.open));
  // The store closes each toast on its own timer; Radix's timer (paused while the pointer or the
  // focus is in the area, and left paused when an action moves the focus there) is never started.
  return (
    <ToastPrimitive.Provider swipeDirection="right" duration={Infinity} label={t("announceLabel")}>
      {toasts.map(({ id, title, description, action, variant, open, onOpenChange }) => (
        <ToastPrimitive.Root
          key={id}
          open={open}
          onOpenChange={onOpenChange}
          duration={Infinity}
          data-variant={variant ?? "default"}
          className={clsx(
            "pointer-events-auto relative flex w-full flex-wrap items-start justify-between gap-3 rounded-xl border p-4 pr-8 shadow-lg",
            "data-[swipe=move]:translate-x-[var(--radix-toast-swipe-move-x)] data-[state=closed]:opacity-0",
            variant === "destructive"
              ? "border-red-600 bg-red-600 text-white"
              : "border-amber-200 bg-white text-stone-900 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-100",
          )}
        >
          <div className="grid min-w-0 flex-1 basis-48 gap-1 [overflow-wrap:anywhere]">
            {title ? <ToastPrimitive.Title className="text-sm font-semibold">{title}</ToastPrimitive.Title> : null}
            {description ? (
              <ToastPrimitive.Description className="text-sm opacity-90">{description}</ToastPrimitive.Description>
            ) : null}
          </div>
          {action}
          <ToastPrimitive.Close
            aria-label={t("close")}
            title={t("close")}
            data-testid="toast-close"
            className="absolute right-2 top-2 rounded p-1 opacity-70 hover:opacity-100"
          >
            <X className="h-4 w-4" aria-hidden="true" />
          </ToastPrimitive.Close>
        </ToastPrimitive.Root>
      ))}
      <ToastPrimitive.Viewport
        ref={areaRef}
        label={t("regionLabel")}
        className={VIEWPORT_CLASS}
        data-testid="toast-area"
      />
    </ToastPrimitive.Provider>
  );
}
