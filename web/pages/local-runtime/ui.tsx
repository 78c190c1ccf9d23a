// Small building blocks shared by the local runtime page's panels.
import type { ButtonHTMLAttributes, InputHTMLAttributes, ReactNode, TextareaHTMLAttributes } from "react";
import clsx from "clsx";
import { BUTTON_TONES } from "@/components/ui/Button";
import { Switch } from "@/components/ui/Switch";
import { Tab, TabList, tabIds } from "@/components/ui/Tabs";

export function Panel({
  title,
  description,
  aside,
  children,
  className,
  testId,
}: {
  title?: ReactNode;
  description?: ReactNode;
  aside?: ReactNode;
  children?: ReactNode;
  className?: string;
  testId?: string;
}) {
  return (
    <section
      data-testid={testId}
      className={clsx(
        "min-w-0 rounded-2xl border border-stone-200 bg-white/80 p-4 shadow-sm sm:p-5 dark:border-stone-700 dark:bg-stone-900/70",
        className,
      )}
    >
      {title || aside ? (
        <header className="mb-3 flex flex-wrap items-start justify-between gap-2">
          <div className="min-w-0">
            {title ? <h2 className="text-base font-semibold">{title}</h2> : null}
            {description ? <p className="mt-0.5 text-sm text-stone-500 dark:text-stone-400">{description}</p> : null}
          </div>
          {aside ? <div className="flex flex-wrap items-center gap-2">{aside}</div> : null}
        </header>
      ) : null}
      {children}
    </section>
  );
}

export function Badge({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <span
      className={clsx(
        "inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium",
        className ?? "bg-stone-100 text-stone-700 dark:bg-stone-800 dark:text-stone-300",
      )}
    >
      {children}
    </span>
  );
}

export const tone = {
  green: "bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-200",
  amber: "bg-amber-100 text-amber-800 dark:bg-amber-900/40 dark:text-amber-200",
  red: "bg-red-100 text-red-800 dark:bg-red-900/40 dark:text-red-200",
  sky: "bg-sky-100 text-sky-800 dark:bg-sky-900/40 dark:text-sky-200",
  neutral: "bg-stone-100 text-stone-700 dark:bg-stone-800 dark:text-stone-300",
};

export function Button({
  variant = "secondary",
  className,
  type = "button",
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & {
  variant?: "primary" | "secondary" | "danger" | "ghost";
}) {
  return (
    <button
      type={type}
      className={clsx(
        "inline-flex items-center justify-center gap-1.5 rounded-lg px-3 py-1.5 text-sm font-medium transition disabled:cursor-not-allowed disabled:opacity-50",
        variant === "primary" && [BUTTON_TONES.primary, "shadow-sm"],
        variant === "secondary" &&
          "border border-stone-300 bg-white hover:bg-stone-50 dark:border-stone-600 dark:bg-stone-800 dark:hover:bg-stone-700",
        variant === "danger" &&
          "border border-red-300 bg-white text-red-700 hover:bg-red-50 dark:border-red-800 dark:bg-stone-800 dark:text-red-300",
        variant === "ghost" && "text-amber-700 hover:bg-amber-50 dark:text-amber-300 dark:hover:bg-stone-800",
        className,
      )}
      {...rest}
    />
  );
}

const fieldClass =
  "w-full min-w-0 rounded-lg border border-stone-300 bg-white px-3 py-2 text-sm outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 disabled:opacity-60 dark:border-stone-600 dark:bg-stone-900";

export function TextField({
  label,
  className,
  ...rest
}: InputHTMLAttributes<HTMLInputElement> & { label?: ReactNode }) {
  const input = <input className={clsx(fieldClass, className)} {...rest} />;
  if (!label) return input;
  return (
    <label className="block min-w-0 space-y-1">
      <span className="text-xs font-medium text-stone-600 dark:text-stone-300">{label}</span>
      {input}
    </label>
  );
}

export function TextArea({
  label,
  className,
  ...rest
}: TextareaHTMLAttributes<HTMLTextAreaElement> & { label?: ReactNode }) {
  const area = <textarea className={clsx(fieldClass, "font-mono text-xs", className)} {...rest} />;
  if (!label) return area;
  return (
    <label className="block min-w-0 space-y-1">
      <span className="text-xs font-medium text-stone-600 dark:text-stone-300">{label}</span>
      {area}
    </label>
  );
}

export function Mono({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <code
      className={clsx("break-all rounded bg-stone-100 px-1.5 py-0.5 font-mono text-xs dark:bg-stone-800", className)}
    >
      {children}
    </code>
  );
}

export function Pre({ children, className, testId }: { children: ReactNode; className?: string; testId?: string }) {
  return (
    <pre
      data-testid={testId}
      className={clsx(
        "max-h-80 overflow-auto whitespace-pre-wrap break-all rounded-lg bg-stone-950 p-3 font-mono text-xs text-stone-100",
        className,
      )}
    >
      {children}
    </pre>
  );
}

export function Notice({
  kind,
  children,
  testId,
}: {
  kind: "error" | "warning" | "info";
  children: ReactNode;
  testId?: string;
}) {
  return (
    <div
      data-testid={testId}
      role={kind === "error" ? "alert" : undefined}
      className={clsx(
        "whitespace-pre-wrap break-words rounded-lg border px-3 py-2 text-sm",
        kind === "error" &&
          "border-red-200 bg-red-50 text-red-800 dark:border-red-900 dark:bg-red-950/40 dark:text-red-200",
        kind === "warning" &&
          "border-amber-200 bg-amber-50 text-amber-900 dark:border-amber-900 dark:bg-amber-950/40 dark:text-amber-100",
        kind === "info" &&
          "border-stone-200 bg-stone-50 text-stone-700 dark:border-stone-700 dark:bg-stone-800/60 dark:text-stone-200",
      )}
    >
      {children}
    </div>
  );
}

export function Toggle({
  checked,
  onChange,
  label,
  disabled,
}: {
  checked: boolean;
  onChange: (v: boolean) => void;
  label: ReactNode;
  disabled?: boolean;
}) {
  return (
    <label className="inline-flex cursor-pointer items-center gap-2 text-sm">
      <Switch checked={checked} disabled={disabled} onChange={onChange} />
      <span>{label}</span>
    </label>
  );
}

export function SubTabs<T extends string>({
  tabs,
  value,
  onChange,
  label,
  idPrefix,
}: {
  tabs: Array<{ id: T; label: ReactNode }>;
  value: T;
  onChange: (v: T) => void;
  label: string;
  /** Ties each tab to its panel: see `tabIds`. */
  idPrefix: string;
}) {
  return (
    <TabList label={label} className="flex gap-1 overflow-x-auto rounded-xl bg-stone-100 p-1 dark:bg-stone-800">
      {tabs.map((tab) => (
        <Tab
          key={tab.id}
          id={tabIds(idPrefix, tab.id).tab}
          controls={tabIds(idPrefix, tab.id).panel}
          selected={tab.id === value}
          data-testid={`tab-${tab.id}`}
          onClick={() => onChange(tab.id)}
          className={clsx(
            "flex-1 whitespace-nowrap rounded-lg px-3 py-1.5 text-sm font-medium",
            tab.id === value
              ? "bg-white shadow-sm dark:bg-stone-900"
              : "text-stone-600 hover:text-stone-900 dark:text-stone-300",
          )}
        >
          {tab.label}
        </Tab>
      ))}
    </TabList>
  );
}
