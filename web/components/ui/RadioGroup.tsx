// A radio group: one tab stop (the checked radio), the arrow keys (all four) move to and check the next radio,
// Home and End the first and last.
import type { ButtonHTMLAttributes, HTMLAttributes, Ref } from "react";
import { ROVING_ITEM, rovingKeyDown } from "./roving";

export function RadioGroup({ label, ...props }: HTMLAttributes<HTMLDivElement> & { label: string }) {
  return (
    <div
      role="radiogroup"
      aria-label={label}
      data-roving-group=""
      onKeyDown={(e) => rovingKeyDown(e, "both", true)}
      {...props}
    />
  );
}

/** `tabStop` (the checked radio by default) takes the group's tab stop while none is checked. */
export function Radio({
  checked,
  tabStop = checked,
  type = "button",
  ...props
}: ButtonHTMLAttributes<HTMLButtonElement> & { checked: boolean; tabStop?: boolean; ref?: Ref<HTMLButtonElement> }) {
  return (
    <button type={type} role="radio" aria-checked={checked} tabIndex={tabStop ? 0 : -1} {...ROVING_ITEM} {...props} />
  );
}
