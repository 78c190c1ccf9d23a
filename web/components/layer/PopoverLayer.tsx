// A pop-over beside its button: it moves the focus into itself when it opens, closes on Escape
// when it is the top layer and on a press outside, and gives the focus back to its button.
// `portal={false}` keeps it inside the surrounding dialog's box (a hint inside a dialog).
import * as Popover from "@radix-ui/react-popover";
import type { ReactElement, ReactNode } from "react";
import { LAYER_TRIGGER_ATTRIBUTE, type LayerId } from "./registry";
import { useLayerElement } from "./useLayerElement";

export interface PopoverLayerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The button that opens it (rendered as it is, with the pop-over's state on it). */
  trigger: ReactElement;
  /** Its id in the overlay registry (the trigger carries it too). */
  layer: LayerId;
  /** The pop-over's accessible name. */
  label: string;
  side?: "top" | "bottom" | "left" | "right";
  align?: "start" | "center" | "end";
  sideOffset?: number;
  portal?: boolean;
  /** False when it opened on its own (the pointer resting on its button): the focus stays where it is. */
  takeFocus?: boolean;
  className?: string;
  testId?: string;
  children?: ReactNode;
}

export function PopoverLayer({
  open,
  onOpenChange,
  trigger,
  layer,
  label,
  side = "bottom",
  align = "end",
  sideOffset = 8,
  portal = true,
  takeFocus = true,
  className,
  testId,
  children,
}: PopoverLayerProps) {
  const register = useLayerElement<HTMLDivElement>(false, () => onOpenChange(false));
  const content = (
    <Popover.Content
      ref={register}
      side={side}
      align={align}
      sideOffset={sideOffset}
      collisionPadding={8}
      onOpenAutoFocus={(e) => {
        if (!takeFocus) e.preventDefault();
      }}
      onCloseAutoFocus={(e) => {
        if (!takeFocus) e.preventDefault();
      }}
      aria-label={label}
      className={className}
      data-testid={testId}
      data-layer="popper"
      data-layer-id={layer}
    >
      {children}
    </Popover.Content>
  );
  return (
    <Popover.Root open={open} onOpenChange={onOpenChange}>
      <Popover.Trigger asChild {...{ [LAYER_TRIGGER_ATTRIBUTE]: layer }}>
        {trigger}
      </Popover.Trigger>
      {portal ? <Popover.Portal>{content}</Popover.Portal> : content}
    </Popover.Root>
  );
}
