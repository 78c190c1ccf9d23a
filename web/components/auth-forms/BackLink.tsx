import type { ReactNode } from "react";
import { ArrowLeft } from "lucide-react";
import { Link } from "react-router";

/** A link back to a signed-out page, with a back arrow, shown above the card. */
export function BackLink({ to, children }: { to: string; children: ReactNode }) {
  return (
    <Link
      to={to}
      className="inline-flex items-center gap-1.5 text-sm text-stone-600 hover:text-amber-700 dark:text-stone-300 dark:hover:text-amber-300"
    >
      <ArrowLeft className="h-4 w-4" aria-hidden="true" />
      <span>{children}</span>
    </Link>
  );
}

export const linkClass = "font-medium text-amber-700 hover:underline dark:text-amber-300";
