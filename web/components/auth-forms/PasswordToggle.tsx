import { Eye, EyeOff } from "lucide-react";

/**
 * Switches the password fields between hidden and plain text. It is named after the field it
 * serves; its pressed state tells whether the text is shown.
 */
export function PasswordToggle({ shown, onToggle, label }: { shown: boolean; onToggle: () => void; label: string }) {
  return (
    <button
      type="button"
      onClick={onToggle}
      aria-label={label}
      aria-pressed={shown}
      data-testid="password-visibility"
      className="rounded p-1 text-stone-500 hover:text-stone-800 dark:text-stone-400 dark:hover:text-stone-100"
    >
      {shown ? <EyeOff className="h-4 w-4" aria-hidden="true" /> : <Eye className="h-4 w-4" aria-hidden="true" />}
    </button>
  );
}
