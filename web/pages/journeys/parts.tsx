// Small pieces of the journey page: a labelled form field and a group of a stage's tasks.
import type { ReactNode } from "react";
import { layerTrigger } from "@/components/layer";

export function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="block space-y-1">
      <span className="text-xs font-medium text-stone-600 dark:text-stone-300">{label}</span>
      {children}
    </label>
  );
}

export function TaskGroup({
  title,
  addLabel,
  empty,
  onAdd,
  children,
  testId,
}: {
  title: string;
  addLabel: string;
  empty: string;
  onAdd: () => void;
  children: ReactNode[];
  testId: string;
}) {
  return (
    <div className="space-y-2" data-testid={testId}>
      <div className="flex items-center justify-between">
        <h3 className="text-sm font-semibold text-stone-800 dark:text-stone-100">{title}</h3>
        <button
          type="button"
          className="text-sm font-medium text-amber-700"
          onClick={onAdd}
          {...layerTrigger("journey-task")}
        >
          {addLabel}
        </button>
      </div>
      {children.length ? children : <p className="text-xs text-stone-500">{empty}</p>}
    </div>
  );
}
