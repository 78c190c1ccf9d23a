// A tab list: one tab stop (the chosen tab), the arrow keys move to and choose the next tab, Home and
// End the first and last.
import type { ButtonHTMLAttributes, HTMLAttributes } from "react";
import { ROVING_ITEM, rovingKeyDown } from "./roving";

export function TabList({ label, ...props }: HTMLAttributes<HTMLDivElement> & { label?: string }) {
  return (
    <div
      role="tablist"
      aria-label={label}
      aria-orientation="horizontal"
      data-roving-group=""
      onKeyDown={(e) => rovingKeyDown(e, "horizontal", true)}
      {...props}
    />
  );
}

export function Tab({
  selected,
  type = "button",
  ...props
}: ButtonHTMLAttributes<HTMLButtonElement> & { selected: boolean }) {
  return (
    <button type={type} role="tab" aria-selected={selected} tabIndex={selected ? 0 : -1} {...ROVING_ITEM} {...props} />
  );
}
