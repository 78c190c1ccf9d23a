// A tab list: named, one tab stop (the chosen tab), the arrow keys move to and choose the next tab,
// Home and End the first and last. Each tab names the panel it shows (`controls`), and the panel
// (`TabPanel`) names its tab back. With `activation="manual"` (a panel that takes the focus when it
// shows, as a text field does) the arrows only move, and Enter or Space chooses.
import type { ButtonHTMLAttributes, HTMLAttributes } from "react";
import { ROVING_ITEM, rovingKeyDown } from "./roving";

export function TabList({
  label,
  activation = "automatic",
  ...props
}: HTMLAttributes<HTMLDivElement> & { label: string; activation?: "automatic" | "manual" }) {
  return (
    <div
      role="tablist"
      aria-label={label}
      aria-orientation="horizontal"
      data-roving-group=""
      onKeyDown={(e) => rovingKeyDown(e, "horizontal", activation === "automatic")}
      {...props}
    />
  );
}

/** The ids that tie tab `key` of a tab list with prefix `prefix` to its panel. */
export function tabIds(prefix: string, key: string): { tab: string; panel: string } {
  return { tab: `${prefix}-tab-${key}`, panel: `${prefix}-panel-${key}` };
}

export function Tab({
  selected,
  controls,
  type = "button",
  ...props
}: ButtonHTMLAttributes<HTMLButtonElement> & { selected: boolean; controls: string }) {
  return (
    <button
      type={type}
      role="tab"
      aria-selected={selected}
      aria-controls={controls}
      tabIndex={selected ? 0 : -1}
      {...ROVING_ITEM}
      {...props}
    />
  );
}

/** The panel of the tab whose id is `labelledBy`. */
export function TabPanel({ labelledBy, ...props }: HTMLAttributes<HTMLDivElement> & { labelledBy: string }) {
  return <div role="tabpanel" aria-labelledby={labelledBy} tabIndex={0} {...props} />;
}
