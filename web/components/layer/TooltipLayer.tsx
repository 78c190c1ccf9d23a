// A tooltip: a short description of its control, shown while the pointer rests on the control or
// the control holds the focus, hidden when either leaves and on Escape. It never takes the focus
// and the pointer passes through it; the control is described by it while it shows. A tap on a
// touch screen shows or hides it.
import * as Popover from "@radix-ui/react-popover";
import {
  cloneElement,
  useId,
  useState,
  type FocusEvent,
  type PointerEvent,
  type ReactElement,
  type ReactNode,
} from "react";

type TriggerProps = {
  onPointerEnter?: (e: PointerEvent) => void;
  onPointerLeave?: (e: PointerEvent) => void;
  onFocus?: (e: FocusEvent) => void;
  onBlur?: (e: FocusEvent) => void;
  onPointerDown?: (e: PointerEvent) => void;
  "aria-describedby"?: string;
};

export interface TooltipLayerProps {
  /** The control it describes (rendered as it is, with the tooltip's handlers added). */
  trigger: ReactElement<TriggerProps>;
  /** False to keep it hidden (it shows on wide windows only, say). */
  enabled?: boolean;
  side?: "top" | "bottom" | "left" | "right";
  align?: "start" | "center" | "end";
  className?: string;
  testId?: string;
  children?: ReactNode;
}

export function TooltipLayer({
  trigger,
  enabled = true,
  side = "top",
  align = "end",
  className,
  testId,
  children,
}: TooltipLayerProps) {
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const [tapped, setTapped] = useState(false);
  // Escape or a press hides it until the pointer and the focus have both left and come back.
  const [dismissed, setDismissed] = useState(false);
  const id = useId();
  const open = enabled && (hovered || focused || tapped) && !dismissed;
  const own = trigger.props;
  const anchored = cloneElement(trigger, {
    "aria-describedby": open ? id : own["aria-describedby"],
    onPointerEnter: (e: PointerEvent) => {
      own.onPointerEnter?.(e);
      if (e.pointerType !== "touch") setHovered(true);
    },
    onPointerLeave: (e: PointerEvent) => {
      own.onPointerLeave?.(e);
      setHovered(false);
      if (!focused) setDismissed(false);
    },
    onFocus: (e: FocusEvent) => {
      own.onFocus?.(e);
      setFocused(true);
    },
    onBlur: (e: FocusEvent) => {
      own.onBlur?.(e);
      setFocused(false);
      setTapped(false);
      if (!hovered) setDismissed(false);
    },
    onPointerDown: (e: PointerEvent) => {
      own.onPointerDown?.(e);
      if (e.pointerType !== "touch") setDismissed(true);
      else if (tapped || dismissed) {
        setTapped(false);
        setDismissed(true);
      } else setTapped(true);
    },
  });
  return (
    <Popover.Root open={open} onOpenChange={(next) => (next ? undefined : setDismissed(true))}>
      <Popover.Anchor asChild>{anchored}</Popover.Anchor>
      <Popover.Portal>
        <Popover.Content
          id={id}
          role="tooltip"
          side={side}
          align={align}
          sideOffset={8}
          collisionPadding={8}
          onOpenAutoFocus={(e) => e.preventDefault()}
          onCloseAutoFocus={(e) => e.preventDefault()}
          // Leaving the control for another closes it through the blur, not through the layer.
          onFocusOutside={(e) => e.preventDefault()}
          className={`pointer-events-none ${className ?? ""}`}
          data-testid={testId}
          data-layer="tooltip"
        >
          {children}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
