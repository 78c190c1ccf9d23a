// The hero's header: text, starter and next-step views, and the companion link.
import { useLayoutEffect, useRef } from "react";
import clsx from "clsx";
import { Link } from "react-router";
import { useTranslations } from "use-intl";
import { Radio, RadioGroup } from "@/components/ui/RadioGroup";
import type { HeroVariant, TaskView } from "./view";

export type ModeChoice = "text" | HeroVariant;

// The choice whose radio held the focus as it was made: the view it shows draws the switch anew
// (in another place), and the focus goes on to the same radio there.
let focusAfterChoice: ModeChoice | null = null;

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
  const radios = useRef(new Map<ModeChoice, HTMLButtonElement>());
  useLayoutEffect(() => {
    const choice = focusAfterChoice;
    if (choice === null || choice !== marked) return;
    focusAfterChoice = null;
    const radio = radios.current.get(choice);
    if (radio && document.activeElement !== radio) radio.focus({ preventScroll: true });
  }, [marked]);
  return (
    <div className="-mx-1 flex flex-wrap items-center text-xs sm:gap-1 sm:text-sm" data-testid="today-mode-switch">
      <RadioGroup label={t("modeLabel")} className="flex flex-wrap items-center sm:gap-1">
        {choices.map((c) => (
          <Radio
            key={c}
            checked={marked === c}
            data-testid={`mode-${c}`}
            ref={(el) => {
              if (el) radios.current.set(c, el);
              else radios.current.delete(c);
            }}
            onClick={(e) => {
              if (marked === c) return;
              if (e.currentTarget.contains(document.activeElement)) focusAfterChoice = c;
              onChoose(c);
            }}
            className={clsx(
              "whitespace-nowrap rounded-full px-1.5 py-1 font-medium transition-colors sm:px-3",
              marked === c
                ? "bg-amber-500 text-stone-950 shadow-sm"
                : "text-stone-500 hover:bg-amber-50 hover:text-amber-700 dark:text-stone-400 dark:hover:bg-stone-800 dark:hover:text-amber-300",
            )}
          >
            {t(`variant.${c}`)}
          </Radio>
        ))}
      </RadioGroup>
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
