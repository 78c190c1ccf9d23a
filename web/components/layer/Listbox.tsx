// A list box of options: one tab stop (the selected option), the arrow keys move the focus between
// the options, Home and End to the first and last; Enter, Space or a press chooses one.
import type { HTMLAttributes } from "react";
import { ROVING_ITEM, rovingKeyDown } from "@/components/ui/roving";

export function Listbox({ label, ...props }: HTMLAttributes<HTMLDivElement> & { label: string }) {
  return (
    <div
      role="listbox"
      data-layer-part="listbox"
      aria-label={label}
      data-roving-group=""
      onKeyDown={(e) => rovingKeyDown(e, "vertical", false)}
      {...props}
    />
  );
}

export function ListboxOption({
  selected,
  tabStop = selected,
  disabled = false,
  onChoose,
  ...props
}: Omit<HTMLAttributes<HTMLDivElement>, "onClick"> & {
  selected: boolean;
  /** Takes the list's tab stop (the selected option by default) while none is selected. */
  tabStop?: boolean;
  disabled?: boolean;
  onChoose: () => void;
}) {
  return (
    <div
      role="option"
      aria-selected={selected}
      aria-disabled={disabled || undefined}
      tabIndex={tabStop ? 0 : -1}
      {...ROVING_ITEM}
      onClick={disabled ? undefined : onChoose}
      onKeyDown={(e) => {
        if (disabled || (e.key !== "Enter" && e.key !== " ")) return;
        e.preventDefault();
        onChoose();
      }}
      {...props}
    />
  );
}
