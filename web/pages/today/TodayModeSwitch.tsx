// The hero's header: text, starter and next-step views, and the companion link.
import clsx from "clsx";
import { Link } from "react-router";
import { useTranslations } from "use-intl";
import type { HeroVariant, TaskView } from "./view";

export type ModeChoice = "text" | HeroVariant;

export function TodayModeSwitch({
  marked,
  companionHref,
  onChoose,
}: {
  marked: ModeChoice;
  companionHref: string;
  onChoose: (choice: ModeChoice) => void;
}) {
  const t = useTranslations("HeroNextAction");
  const choices: ModeChoice[] = ["text", "starter", "default"];
  return (
    <div
      className="-mx-1 flex flex-wrap items-center text-xs sm:gap-1 sm:text-sm"
      role="group"
      data-testid="today-mode-switch"
    >
      {choices.map((c) => (
        <button
          key={c}
          type="button"
          aria-pressed={marked === c}
          data-testid={`mode-${c}`}
          onClick={() => onChoose(c)}
          className={clsx(
            "whitespace-nowrap rounded-full px-1.5 py-1 font-medium transition-colors sm:px-3",
            marked === c
              ? "bg-amber-500 text-stone-950 shadow-sm"
              : "text-stone-500 hover:bg-amber-50 hover:text-amber-700 dark:text-stone-400 dark:hover:bg-stone-800 dark:hover:text-amber-300",
          )}
        >
          {t(`variant.${c}`)}
        </button>
      ))}
      <span className="px-0.5 text-stone-300 sm:px-1" aria-hidden>
        /
      </span>
      <Link
        to={companionHref}
        className="whitespace-nowrap rounded-full px-1.5 py-1 font-medium text-stone-500 sm:px-3 hover:bg-amber-50 hover:text-amber-700 dark:text-stone-400 dark:hover:bg-stone-800 dark:hover:text-amber-300"
      >
        {t("variant.companion")}
      </Link>
    </div>
  );
}

export function markedChoice(view: TaskView, variant: HeroVariant): ModeChoice {
  return view === "text" ? "text" : variant;
}
