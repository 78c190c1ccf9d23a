import { useState } from "react";
import { Copy } from "lucide-react";
import { useTranslations } from "use-intl";
import { native_runtime_available } from "@/native/bridge";
import { setLocalClipboard } from "@/native/localAgent";
import { Button } from "../ui";
import { cutText } from "./longText";
import { directionRuns } from "./readingOrder";

/**
 * A shown value of a request: a command, path or JSON text (`mono`, read left to right in the order
 * of its characters, see readingOrder.ts) or a plain text. A long one shows its first characters
 * and how many more there are, with a button that copies the whole text; only the shown part is
 * drawn, so a card of any size shows at once.
 */
export function ShownValue({ text, mono, className }: { text: string; mono: boolean; className?: string }) {
  const { shown, more } = cutText(text);
  return (
    <>
      {mono ? (
        <code dir="ltr" className={className}>
          {directionRuns(shown).map((run, i) =>
            run.rightToLeft ? (
              <bdi key={i} dir="rtl">
                {run.text}
              </bdi>
            ) : (
              run.text
            ),
          )}
          {more ? "…" : null}
        </code>
      ) : (
        <span className={className}>
          {shown}
          {more ? "…" : null}
        </span>
      )}
      {more ? <MoreCharacters text={text} more={more} /> : null}
    </>
  );
}

function MoreCharacters({ text, more }: { text: string; more: number }) {
  const t = useTranslations("LocalRuntime.deviceManagement.requestDetail");
  const [copy, setCopy] = useState<"copied" | "failed" | undefined>();
  const copyAll = async () => {
    try {
      // In the desktop program its own clipboard command; the engine's clipboard there is closed to pages.
      if (native_runtime_available()) await setLocalClipboard(text);
      else if (navigator.clipboard?.writeText) await navigator.clipboard.writeText(text);
      else throw new Error("clipboard unavailable");
      setCopy("copied");
    } catch {
      setCopy("failed");
    }
  };
  return (
    <span className="mt-1 flex flex-wrap items-center gap-2 text-stone-500" data-testid="shown-more">
      <span>{t("moreCharacters", { count: more })}</span>
      <Button className="px-2 py-0.5 text-xs" onClick={() => void copyAll()}>
        <Copy className="h-3.5 w-3.5" aria-hidden />
        {copy === "copied" ? t("copied") : copy === "failed" ? t("copyFailed") : t("copyAll")}
      </Button>
    </span>
  );
}
