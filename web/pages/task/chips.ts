export const chipClass =
  "inline-flex items-center gap-1.5 rounded-full border border-stone-200 bg-white px-3 py-1.5 text-xs font-medium text-stone-700 hover:border-amber-300 dark:border-stone-700 dark:bg-stone-900 dark:text-stone-200";
