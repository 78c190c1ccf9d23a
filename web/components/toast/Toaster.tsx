import * as ToastPrimitive from "@radix-ui/react-toast";
import { useEffect, useLayoutEffect, useRef } from "react";
import { X } from "lucide-react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { useToast } from "./useToast";
import { onLayersChange, topLayer } from "@/components/layer";
import { measureObstacles, topOverlay } from "./obstacles";
import { giveRoomBack, makeRoomIn } from "./makeRoom";
import { placeToastArea, type Edge } from "./placement";
import { handleRegionFocus, type RegionFocus } from "./regionFocus";
import { dismiss, setHeldToasts } from "./store";

// The whole width of a narrow window; from 640 px on, 420 px wide at the right. Which edge and how
// far from it is worked out while toasts show (see `placeToastArea`), again whenever the page's
// layout changes (a size, an element, a scroll). Only the toasts themselves take the pointer, so
// the area's padding never swallows a click meant for the page beneath.
const VIEWPORT_CLASS =
  "pointer-events-none fixed left-0 z-[100] flex max-h-screen w-full flex-col gap-2 p-4 sm:left-auto sm:right-0 sm:max-w-[420px]";
const SMALL = 640;
// A toast is as tall as a few lines of text at most, fewer in a short window: a longer title or
// text is cut (a reminder's whole text stays in the notification list), and its close button and
// action always stand inside it, so a toast never grows past the window or squeezes what is open.
// (Written out whole, so the style sheet's build finds them.)
const TEXT_CLASS =
  "grid min-w-0 flex-1 basis-48 gap-1 overflow-hidden [overflow-wrap:anywhere] max-h-[9rem] [@media(max-height:560px)]:max-h-[4.5rem]";
const TITLE_CLASS = "text-sm font-semibold line-clamp-2 [@media(max-height:560px)]:line-clamp-1";
const DESCRIPTION_CLASS = "text-sm line-clamp-4 [@media(max-height:560px)]:line-clamp-2";
/** Room kept between the toasts and what they keep clear of. */
const GAP = 8;

/** Room a modal dialog leaves free for the toasts at the window's edge (see `DialogLayer`). */
const ROOM = { top: "--toast-room-top", bottom: "--toast-room-bottom" } as const;

function setRoom(edge: Edge | null, px: number): void {
  const root = document.documentElement.style;
  for (const side of ["top", "bottom"] as const) {
    if (side === edge) root.setProperty(ROOM[side], `${Math.ceil(px)}px`);
    else root.removeProperty(ROOM[side]);
  }
}

/** Whether `el` shows less than its content without scrolling to the rest. */
function cutOff(el: HTMLElement): boolean {
  const overflow = getComputedStyle(el).overflowY;
  return el.scrollHeight > el.clientHeight + 1 && overflow !== "auto" && overflow !== "scroll";
}

/**
 * Places the area. When no place leaves the open modal dialog's controls free, the dialog makes
 * room at the preferred edge and keeps it while toasts show (so the dialog does not jump back
 * and forth); the toasts then sit in that room, as many of the newest as leave the dialog whole.
 * A menu or pop-over is made shorter instead (see `makeRoomIn`). Returns the dialog that holds
 * the room, if any.
 */
function place(area: HTMLOListElement, roomFor: HTMLElement | null): HTMLElement | null {
  // Measured in the area's own column (where its class puts it), with every toast shown, whatever
  // the last pass chose.
  area.style.left = "";
  area.style.right = "";
  const items = [...area.children].filter((li): li is HTMLElement => li instanceof HTMLElement);
  for (const li of items) if (li.dataset.held !== undefined) delete li.dataset.held;
  const shown = items.filter((li) => li.getBoundingClientRect().height > 0);
  const toasts = shown.map((li) => li.getBoundingClientRect());
  if (toasts.length === 0) return roomFor;
  const r = area.getBoundingClientRect();
  const first = Math.min(...toasts.map((t) => t.top));
  const last = Math.max(...toasts.map((t) => t.bottom));
  const prefer: Edge = window.innerWidth < SMALL ? "top" : "bottom";
  const layer = topOverlay(area.parentElement ?? area);
  const obstacles = measureObstacles(area.parentElement ?? area, layer);

  // The place for the newest `count` toasts (they stand last): their own column first; when that
  // has no free place, beside the open overlay.
  const placeFor = (count: number) => {
    const kept = toasts.slice(toasts.length - count);
    const left = Math.min(...kept.map((t) => t.left));
    const right = Math.max(...kept.map((t) => t.right));
    const height = last - kept[0].top + 2 * GAP;
    const at = (column: { left: number; right: number }) =>
      placeToastArea({ viewportHeight: window.innerHeight, area: { ...column, height }, obstacles, prefer });
    const own = { left, right };
    let column = own;
    let placed = at(own);
    if (placed.covered > 0 && layer) {
      const box = layer.el.getBoundingClientRect();
      const width = right - left;
      for (const other of [
        { left: box.left - GAP - width, right: box.left - GAP },
        { left: box.right + GAP, right: box.right + GAP + width },
      ]) {
        if (other.left < 0 || other.right > window.innerWidth) continue;
        const there = at(other);
        if (there.covered === 0) {
          column = other;
          placed = there;
          break;
        }
      }
    }
    return { count, placed, column, moved: column !== own, left, height };
  };

  // When the toasts fit nowhere beside an overlay that is not modal, it is made shorter for them
  // (the next pass finds the room), else the older toasts wait, out of sight, until there is room:
  // as many of the newest as fit show, none when not even one does (a toast never lies over an
  // open menu's items). A modal dialog makes room for all of them (below).
  let choice = placeFor(toasts.length);
  if (choice.placed.covered > 0 && layer && !layer.modal) {
    let kept = 0;
    for (let count = toasts.length; count >= 1; count--) {
      const option = count === toasts.length ? choice : placeFor(count);
      if (option.placed.covered === 0 || (!option.moved && makeRoomIn(layer.el, option.height, GAP))) {
        choice = option;
        kept = count;
        break;
      }
    }
    for (const li of shown.slice(0, shown.length - kept)) li.dataset.held = "";
  }
  let placed = choice.placed;
  const height = choice.height;
  if (choice.moved) {
    area.style.left = `${choice.column.left - (choice.left - r.left)}px`;
    area.style.right = "auto";
  }
  let holder: HTMLElement | null = null;
  if (layer?.modal && (roomFor === layer.el || placed.covered > 0)) {
    holder = layer.el;
    placed = { edge: prefer, offset: 0, covered: 0 };
    // The room is for as many of the newest toasts as leave the dialog whole: one that does not
    // scroll is cut off once it is shorter than its content. The older toasts wait out of sight.
    let count = choice.count;
    // A dialog that scrolls inside is never cut off; it keeps half the window (or all it needs,
    // when less) all the same.
    setRoom(null, 0);
    const needs = Math.min(layer.el.getBoundingClientRect().height, window.innerHeight / 2);
    const squeezed = () => cutOff(layer.el) || layer.el.getBoundingClientRect().height + 1 < needs;
    setRoom(prefer, height);
    while (count > 0 && squeezed()) {
      count--;
      setRoom(prefer, count > 0 ? placeFor(count).height : 0);
    }
    if (count === 0) setRoom(null, 0);
    for (const li of shown.slice(0, shown.length - count)) li.dataset.held = "";
  } else setRoom(null, 0);
  // From where the toasts go to where the area (with its padding) goes.
  const padTop = first - r.top - GAP;
  const padBottom = r.bottom - last - GAP;
  if (placed.edge === "top") {
    area.style.top = `${placed.offset - padTop}px`;
    area.style.bottom = "auto";
  } else {
    area.style.bottom = `${placed.offset - padBottom}px`;
    area.style.top = "auto";
  }
  area.dataset.edge = placed.edge;
  return holder;
}

/** Places the area while any toast is open: at once, then after each change of the layout. */
function useAreaPlacement(anyOpen: boolean) {
  const ref = useRef<HTMLOListElement | null>(null);
  useLayoutEffect(() => {
    const area = ref.current;
    if (!anyOpen || !area) return;
    let frame = 0;
    let roomFor: HTMLElement | null = null;
    const run = () => {
      frame = 0;
      roomFor = place(area, roomFor);
      setHeldToasts(
        [...area.querySelectorAll<HTMLElement>(":scope > li[data-held]")].map((li) => li.dataset.toastId ?? ""),
      );
    };
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(run);
    };
    run();
    const sizes = typeof ResizeObserver === "function" ? new ResizeObserver(schedule) : null;
    sizes?.observe(area);
    sizes?.observe(document.documentElement);
    const changes = new MutationObserver((records) => {
      if (records.some((record) => !area.contains(record.target))) schedule();
    });
    changes.observe(document.body, { subtree: true, childList: true, attributes: true });
    const events = ["resize", "scroll", "transitionend", "animationend"] as const;
    for (const name of events) window.addEventListener(name, schedule, { capture: true, passive: true });
    const stopLayers = onLayersChange(schedule);
    return () => {
      cancelAnimationFrame(frame);
      sizes?.disconnect();
      changes.disconnect();
      for (const name of events) window.removeEventListener(name, schedule, { capture: true });
      stopLayers();
      setHeldToasts([]);
      setRoom(null, 0);
      giveRoomBack();
    };
  }, [anyOpen]);
  return ref;
}

export function Toaster() {
  const t = useTranslations("Toaster");
  const { toasts } = useToast();
  const areaRef = useAreaPlacement(toasts.some((item) => item.open));
  const regionFocus = useRef<RegionFocus | null>(null);
  useEffect(() => {
    const handling = handleRegionFocus({
      region: () => areaRef.current?.parentElement ?? null,
      list: () => areaRef.current,
      close: (id) => dismiss(id),
    });
    regionFocus.current = handling;
    return () => {
      handling.stop();
      regionFocus.current = null;
    };
  }, [areaRef]);
  useEffect(() => regionFocus.current?.toastsChanged(), [toasts]);
  // The store keeps the newest first; on screen, and for the keyboard, they stand in the order
  // they came, the newest last, at either edge.
  const inOrder = [...toasts].reverse();
  // The store closes each toast on its own timer; Radix's timer (paused while the pointer or the
  // focus is in the area, and left paused when an action moves the focus there) is never started.
  return (
    <ToastPrimitive.Provider swipeDirection="right" duration={Infinity} label={t("announceLabel")}>
      {inOrder.map(({ id, title, description, action, variant, open, onOpenChange }) => (
        <ToastPrimitive.Root
          key={id}
          open={open}
          onOpenChange={onOpenChange}
          duration={Infinity}
          onEscapeKeyDown={(e) => {
            // A toast takes Escape only while the focus is in it; otherwise the key belongs to the
            // open overlay (a toast shown later would hold it first).
            const layer = topLayer();
            if (!layer || (e.target instanceof Element && e.target.closest("[data-testid=toast-area]"))) return;
            e.preventDefault();
            layer.close();
          }}
          data-variant={variant ?? "default"}
          data-toast-id={id}
          className={clsx(
            "pointer-events-auto relative flex w-full flex-wrap data-[held]:hidden items-start justify-between gap-3 rounded-xl border p-4 pr-8 shadow-lg",
            "data-[swipe=move]:translate-x-[var(--radix-toast-swipe-move-x)] data-[state=closed]:opacity-0",
            variant === "destructive"
              ? "border-red-700 bg-red-700 text-white"
              : "border-amber-200 bg-white text-stone-900 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-100",
          )}
        >
          <div className={TEXT_CLASS} data-testid="toast-text">
            {title ? <ToastPrimitive.Title className={TITLE_CLASS}>{title}</ToastPrimitive.Title> : null}
            {description ? (
              <ToastPrimitive.Description className={DESCRIPTION_CLASS}>{description}</ToastPrimitive.Description>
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
        hotkey={[]}
        className={VIEWPORT_CLASS}
        data-testid="toast-area"
      />
    </ToastPrimitive.Provider>
  );
}
