// A choice among a few options beside its button (a select): the button names the choice and shows
// the chosen option; the options open in a pop-over as a list box (arrows, Home, End, Enter). The
// page beneath stays as it is, so nothing focusable is hidden from assistive technology.
import { useState, type ReactNode } from "react";
import { Check, ChevronDown } from "lucide-react";
import clsx from "clsx";
import { Listbox, ListboxOption } from "./Listbox";
import { PopoverLayer } from "./PopoverLayer";
import type { LayerId } from "./registry";

export interface SelectOption<T extends string> {
  value: T;
  label: string;
  testId?: string;
}

export interface SelectProps<T extends string> {
  /** Its id in the overlay registry. */
  layer: LayerId;
  /** What is chosen (the button's and the list's accessible name, with the chosen option). */
  label: string;
  value: T;
  options: readonly SelectOption<T>[];
  onValueChange: (value: T) => void;
  disabled?: boolean;
  /** Shown before the chosen option in the button. */
  icon?: ReactNode;
  className?: string;
  testId?: string;
}

export function Select<T extends string>({
  layer,
  label,
  value,
  options,
  onValueChange,
  disabled = false,
  icon,
  className,
  testId,
}: SelectProps<T>) {
  const [open, setOpen] = useState(false);
  const chosen = options.find((o) => o.value === value);
  return (
    <PopoverLayer
      open={open}
      onOpenChange={setOpen}
      layer={layer}
      label={label}
      align="start"
      sideOffset={4}
      className="z-50 min-w-[var(--radix-popover-trigger-width)] rounded-lg border border-stone-200 bg-white p-1 shadow-lg outline-none dark:border-stone-700 dark:bg-stone-900"
      trigger={
        <button
          type="button"
          disabled={disabled}
          aria-haspopup="listbox"
          aria-label={chosen ? `${label}: ${chosen.label}` : label}
          data-testid={testId}
          className={clsx(
            "flex h-10 w-full items-center justify-between gap-2 rounded-lg border border-stone-200 bg-white px-3 text-sm disabled:opacity-60 dark:border-stone-700 dark:bg-stone-900",
            className,
          )}
        >
          {icon}
          <span className="min-w-0 flex-1 truncate text-left">{chosen?.label ?? ""}</span>
          <ChevronDown className="h-4 w-4 shrink-0 opacity-60" aria-hidden="true" />
        </button>
      }
    >
      <Listbox label={label}>
        {options.map((o, i) => (
          <ListboxOption
            key={o.value}
            selected={o.value === value}
            tabStop={o.value === value || (i === 0 && !chosen)}
            onChoose={() => {
              setOpen(false);
              if (o.value !== value) onValueChange(o.value);
            }}
            data-testid={o.testId}
            className="relative flex cursor-default select-none items-center rounded-md py-2 pl-8 pr-2 text-sm outline-none hover:bg-amber-50 focus:bg-amber-50 dark:hover:bg-stone-800 dark:focus:bg-stone-800"
          >
            <span className="absolute left-2 flex h-4 w-4 items-center justify-center">
              {o.value === value ? <Check className="h-4 w-4" aria-hidden="true" /> : null}
            </span>
            {o.label}
          </ListboxOption>
        ))}
      </Listbox>
    </PopoverLayer>
  );
}
