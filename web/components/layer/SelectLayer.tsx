// A list of choices beside its button (a select). `Select` names the list and places it in the
// overlay registry; its trigger and content take both from it, so neither can be left unnamed.
import {
  createContext,
  useCallback,
  forwardRef,
  useContext,
  type ComponentPropsWithoutRef,
  type ElementRef,
  type ReactNode,
} from "react";
import * as SelectPrimitive from "@radix-ui/react-select";
import { Check, ChevronDown, ChevronUp } from "lucide-react";
import clsx from "clsx";
import { LAYER_TRIGGER_ATTRIBUTE, type LayerId } from "./registry";
import { useLayerElement } from "./useLayerElement";

interface SelectIdentity {
  layer: LayerId;
  label: string;
}

const Identity = createContext<SelectIdentity | null>(null);

function useIdentity(): SelectIdentity {
  const identity = useContext(Identity);
  if (!identity) throw new Error("Select parts belong inside <Select>");
  return identity;
}

export type SelectProps = ComponentPropsWithoutRef<typeof SelectPrimitive.Root> &
  SelectIdentity & { children?: ReactNode };

export function Select({ layer, label, ...props }: SelectProps) {
  return (
    <Identity.Provider value={{ layer, label }}>
      <SelectPrimitive.Root {...props} />
    </Identity.Provider>
  );
}

export const SelectValue = SelectPrimitive.Value;

export const SelectTrigger = forwardRef<
  ElementRef<typeof SelectPrimitive.Trigger>,
  ComponentPropsWithoutRef<typeof SelectPrimitive.Trigger>
>(function SelectTrigger({ className, children, ...props }, ref) {
  const { layer, label } = useIdentity();
  return (
    <SelectPrimitive.Trigger
      ref={ref}
      aria-label={label}
      {...{ [LAYER_TRIGGER_ATTRIBUTE]: layer }}
      className={clsx(
        "flex h-10 w-full items-center justify-between rounded-lg border border-stone-200 bg-white px-3 text-sm dark:border-stone-700 dark:bg-stone-900",
        className,
      )}
      {...props}
    >
      {children}
      <SelectPrimitive.Icon asChild>
        <ChevronDown className="h-4 w-4 opacity-60" />
      </SelectPrimitive.Icon>
    </SelectPrimitive.Trigger>
  );
});

export const SelectContent = forwardRef<
  ElementRef<typeof SelectPrimitive.Content>,
  ComponentPropsWithoutRef<typeof SelectPrimitive.Content>
>(function SelectContent({ className, children, position = "popper", ...props }, ref) {
  const { layer, label } = useIdentity();
  const register = useLayerElement<HTMLDivElement>(false, () => {});
  const contentRef = useCallback(
    (el: HTMLDivElement | null) => {
      register(el);
      if (typeof ref === "function") ref(el);
      else if (ref) ref.current = el;
    },
    [register, ref],
  );
  return (
    <SelectPrimitive.Portal>
      <SelectPrimitive.Content
        ref={contentRef}
        position={position}
        aria-label={label}
        data-layer="popper"
        data-layer-id={layer}
        className={clsx(
          "relative z-50 max-h-[min(18rem,var(--radix-select-content-available-height))] min-w-[var(--radix-select-trigger-width)] overflow-hidden rounded-lg border border-stone-200 bg-white shadow-lg dark:border-stone-700 dark:bg-stone-900",
          className,
        )}
        {...props}
      >
        <SelectPrimitive.ScrollUpButton className="flex justify-center py-1">
          <ChevronUp className="h-4 w-4" />
        </SelectPrimitive.ScrollUpButton>
        <SelectPrimitive.Viewport className="p-1">{children}</SelectPrimitive.Viewport>
        <SelectPrimitive.ScrollDownButton className="flex justify-center py-1">
          <ChevronDown className="h-4 w-4" />
        </SelectPrimitive.ScrollDownButton>
      </SelectPrimitive.Content>
    </SelectPrimitive.Portal>
  );
});

export const SelectItem = forwardRef<
  ElementRef<typeof SelectPrimitive.Item>,
  ComponentPropsWithoutRef<typeof SelectPrimitive.Item>
>(function SelectItem({ className, children, ...props }, ref) {
  return (
    <SelectPrimitive.Item
      ref={ref}
      className={clsx(
        "relative flex cursor-default select-none items-center rounded-md py-2 pl-8 pr-2 text-sm outline-none data-[highlighted]:bg-amber-50 dark:data-[highlighted]:bg-stone-800",
        className,
      )}
      {...props}
    >
      <span className="absolute left-2 flex h-4 w-4 items-center justify-center">
        <SelectPrimitive.ItemIndicator>
          <Check className="h-4 w-4" />
        </SelectPrimitive.ItemIndicator>
      </span>
      <SelectPrimitive.ItemText>{children}</SelectPrimitive.ItemText>
    </SelectPrimitive.Item>
  );
});
