// The round assistant button: click for chat, double click for capture, long press for the timer.
import { useEffect, useRef, type KeyboardEvent, type PointerEvent } from "react";
import clsx from "clsx";
import { Sparkles } from "lucide-react";
import { useTranslations } from "use-intl";
import { TooltipLayer, layerTrigger } from "@/components/layer";

export type AIFabAction = "chat" | "capture" | "timer";

export interface AIFabButtonProps {
  id?: string;
  className?: string;
  showDesktopTooltip?: boolean;
  longPressMs?: number;
  doubleClickMs?: number;
  onAction?: (action: AIFabAction) => void;
}

export function AIFabButton({
  id,
  className,
  showDesktopTooltip = false,
  longPressMs = 600,
  doubleClickMs = 250,
  onAction,
}: AIFabButtonProps) {
  const t = useTranslations("AIFabButton");
  const onActionRef = useRef(onAction);
  onActionRef.current = onAction;
  const longTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clickTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const longFired = useRef(false);
  const clicks = useRef(0);

  const clearLong = () => {
    if (longTimer.current !== null) clearTimeout(longTimer.current);
    longTimer.current = null;
  };
  const clearClick = () => {
    if (clickTimer.current !== null) clearTimeout(clickTimer.current);
    clickTimer.current = null;
  };

  useEffect(
    () => () => {
      clearLong();
      clearClick();
    },
    [],
  );

  const onPointerDown = (e: PointerEvent<HTMLButtonElement>) => {
    if (e.pointerType === "touch") e.preventDefault();
    longFired.current = false;
    clearLong();
    longTimer.current = setTimeout(() => {
      longTimer.current = null;
      longFired.current = true;
      clicks.current = 0;
      clearClick();
      onActionRef.current?.("timer");
    }, longPressMs);
  };

  const onPointerUp = () => {
    // A release that follows a cancelled press (pointer left the button) reports nothing.
    const pressed = longTimer.current !== null;
    clearLong();
    if (longFired.current || !pressed) return;
    clicks.current += 1;
    clearClick();
    clickTimer.current = setTimeout(() => {
      clickTimer.current = null;
      const count = clicks.current;
      clicks.current = 0;
      onActionRef.current?.(count >= 2 ? "capture" : "chat");
    }, doubleClickMs);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      onActionRef.current?.("chat");
    }
  };

  return (
    <div className={clsx("relative", className)}>
      <TooltipLayer
        enabled={showDesktopTooltip}
        testId="ai-fab-tooltip"
        className="z-50 w-max max-w-[16rem] rounded-lg bg-stone-900/90 px-3 py-2 text-xs leading-5 text-white shadow-lg"
        trigger={
          <button
            id={id}
            type="button"
            aria-label={t("tooltip.chat")}
            data-testid="ai-fab"
            {...layerTrigger("assistant")}
            className="flex h-14 w-14 touch-none select-none items-center justify-center rounded-full bg-gradient-to-br from-amber-400 to-orange-500 text-white shadow-lg transition-transform hover:scale-105 focus:outline-none focus-visible:ring-4 focus-visible:ring-amber-300 active:scale-95"
            onPointerDown={onPointerDown}
            onPointerUp={onPointerUp}
            onPointerCancel={clearLong}
            onPointerLeave={clearLong}
            onContextMenu={(e) => e.preventDefault()}
            onKeyDown={onKeyDown}
          >
            <Sparkles className="h-6 w-6" aria-hidden="true" />
          </button>
        }
      >
        <div>{t("tooltip.chat")}</div>
        <div>{t("tooltip.capture")}</div>
        <div>{t("tooltip.timer")}</div>
      </TooltipLayer>
    </div>
  );
}
