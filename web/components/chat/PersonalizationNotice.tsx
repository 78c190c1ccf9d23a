// A hint above the composer while the assistant's personal setup is incomplete.
import { useEffect, useId, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { UserCog } from "lucide-react";
import type { AssistantPersonalization } from "@/model/types";
import { PopoverLayer } from "@/components/layer";

const KNOWN_FIELDS = new Set(["assistant_name", "assistant_personality", "action_tendency", "preferred_user_address"]);
const CLOSE_DELAY_MS = 140;
const COPY_NOTICE_MS = 1800;

export function PersonalizationNotice({ personalization }: { personalization: AssistantPersonalization }) {
  const t = useTranslations("PersonalizationNotice");
  const stateId = useId();
  const [open, setOpen] = useState(false);
  // Opened by the pointer resting on the button, the hint leaves the focus where it is.
  const [byHover, setByHover] = useState(false);
  const [copy, setCopy] = useState<"copied" | "failed" | undefined>();
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const copyTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (closeTimer.current) clearTimeout(closeTimer.current);
      if (copyTimer.current) clearTimeout(copyTimer.current);
    },
    [],
  );
  const keepOpen = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
    if (!open) setByHover(true);
    setOpen(true);
  };
  const closeSoon = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => setOpen(false), CLOSE_DELAY_MS);
  };
  const missing = (personalization.missing_core_fields ?? [])
    .map((f) => (KNOWN_FIELDS.has(f) ? t(`missingFields.${f}` as "missingFields.assistant_name") : f))
    .join("、");
  const template = personalization.suggested_template ?? "";
  const copyTemplate = async () => {
    let ok = false;
    try {
      if (navigator.clipboard?.writeText) {
        await navigator.clipboard.writeText(template);
        ok = true;
      }
    } catch {
      ok = false;
    }
    setCopy(ok ? "copied" : "failed");
    if (copyTimer.current) clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopy(undefined), COPY_NOTICE_MS);
  };
  return (
    <div className="relative" onMouseEnter={keepOpen} onMouseLeave={closeSoon}>
      <PopoverLayer
        layer="assistant-setup-notice"
        open={open}
        onOpenChange={(next) => {
          if (next) setByHover(false);
          setOpen(next);
        }}
        label={t("content.title")}
        side="top"
        align="start"
        portal={false}
        takeFocus={!byHover}
        testId="setup-notice"
        className="z-20 w-[min(20rem,80vw)] rounded-xl border border-stone-200 bg-white p-3 text-xs text-stone-800 shadow-xl outline-none dark:border-stone-700 dark:bg-stone-900 dark:text-stone-100"
        trigger={
          <button
            type="button"
            aria-describedby={stateId}
            data-testid="setup-notice-button"
            className="flex items-center gap-1 rounded-full border border-amber-200 bg-amber-50 px-3 py-1 text-xs text-amber-800 dark:border-amber-800 dark:bg-amber-950/40 dark:text-amber-200"
          >
            <UserCog className="h-3.5 w-3.5" aria-hidden="true" />
            {t("trigger.button")}
          </button>
        }
      >
        <div className="font-semibold text-stone-800 dark:text-stone-100">{t("content.title")}</div>
        <p className="mt-1 text-stone-600 dark:text-stone-300">{t("content.description")}</p>
        {missing ? (
          <p className="mt-2">
            <span className="font-medium">{t("content.currentMissing")}</span> {missing}
          </p>
        ) : null}
        <div className="mt-2 font-medium">{t("content.howToFillTitle")}</div>
        <p className="text-stone-600 dark:text-stone-300">{t("content.howToFillDescription")}</p>
        {template ? (
          <pre className="mt-2 max-h-32 overflow-auto whitespace-pre-wrap rounded bg-stone-100 p-2 dark:bg-stone-800">
            {template}
          </pre>
        ) : null}
        <div className="mt-2 flex flex-wrap gap-2">
          <a href="/settings" className="rounded bg-amber-500 px-2 py-1 text-stone-950">
            {t("content.goToSettings")}
          </a>
          <button
            type="button"
            onClick={copyTemplate}
            className="rounded border border-stone-300 px-2 py-1 dark:border-stone-600"
          >
            {copy === "copied"
              ? t("content.copied")
              : copy === "failed"
                ? t("content.copyFailed")
                : t("content.copyTemplate")}
          </button>
        </div>
      </PopoverLayer>
      <span id={stateId} className="sr-only">
        {t("trigger.ariaLabel")}
      </span>
    </div>
  );
}
