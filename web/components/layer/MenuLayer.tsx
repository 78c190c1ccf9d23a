// A menu of actions beside its button: the focus moves into it, arrow keys move between its items
// (Tab does not leave it), Escape closes it when it is the top layer, a press outside closes it too,
// and the focus goes back to its button. The page beneath stays as it is (not hidden from assistive
// technology, since it is left with a press). Its items are the `Menu*` parts below.
import * as Menu from "@radix-ui/react-dropdown-menu";
import type { ReactElement, ReactNode } from "react";
import { LAYER_TRIGGER_ATTRIBUTE, type LayerId } from "./registry";
import { useLayerElement } from "./useLayerElement";

export interface MenuLayerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  trigger: ReactElement;
  /** Its id in the overlay registry (the trigger carries it too). */
  layer: LayerId;
  /** The menu's accessible name. */
  label: string;
  align?: "start" | "center" | "end";
  side?: "top" | "bottom";
  /** Room kept free at the window's edges (a bar fixed at its foot). */
  collisionPadding?: number | Partial<Record<"top" | "right" | "bottom" | "left", number>>;
  className?: string;
  testId?: string;
  children?: ReactNode;
}

export function MenuLayer({
  open,
  onOpenChange,
  trigger,
  layer,
  label,
  align = "end",
  side = "bottom",
  collisionPadding = 8,
  className,
  testId,
  children,
}: MenuLayerProps) {
  const register = useLayerElement<HTMLDivElement>(false, () => onOpenChange(false));
  return (
    <Menu.Root open={open} onOpenChange={onOpenChange} modal={false}>
      <Menu.Trigger
        asChild
        {...{ [LAYER_TRIGGER_ATTRIBUTE]: layer }}
        onClick={(e) => {
          // The pointer and the keys open it by themselves; a click without either (from assistive
          // technology or a script) toggles it too.
          if (e.detail === 0) onOpenChange(!open);
        }}
      >
        {trigger}
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Content
          ref={register}
          side={side}
          align={align}
          sideOffset={4}
          collisionPadding={collisionPadding}
          aria-label={label}
          className={className}
          data-testid={testId}
          data-layer="popper"
          data-layer-id={layer}
        >
          {children}
        </Menu.Content>
      </Menu.Portal>
    </Menu.Root>
  );
}

export const MenuItem = Menu.Item;
export const MenuGroup = Menu.Group;
export const MenuLabel = Menu.Label;
export const MenuSeparator = Menu.Separator;
export const MenuRadioGroup = Menu.RadioGroup;
export const MenuRadioItem = Menu.RadioItem;
