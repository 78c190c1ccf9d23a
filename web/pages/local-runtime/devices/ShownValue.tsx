import { useState } from "react";
import { Copy } from "lucide-react";
import { useTranslations } from "use-intl";
import { native_runtime_available } from "@/native/bridge";
import { setLocalClipboard } from "@/native/localAgent";
import { Button } from "../ui";
import { cutText, holdsCutMark } from "./longText";
import { directionRuns } from "./readingOrder";

/**
 * Reads the whole of a value that the agent service listed bounded (by its record's id); undefined
 * when the record is no longer there.
 */
export type ReadWhole = () => Promise<string | undefined>;

/**
 * A shown value of a request: a command, path or JSON text (`mono`, read left to right in the order
 * of its characters, see readingOrder.ts) or a plain text. A long one shows its first characters
 * and how many more there are, with a button that copies the whole text (read by `readWhole` when
 * the service listed it bounded); only the shown part is drawn, so a card of any size shows at once.
 */
export function ShownValue({
  text,
  mono,
  className,
  readWhole,
}: {
  text: string;
  mono: boolean;
  className?: string;
  readWhole?: ReadWhole;
}) {
  const { shown, more } = cutText(text);
  const copyable = more > 0 || (readWhole !== undefined && holdsCutMark(text));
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
      {copyable ? <MoreCharacters text={text} more={more} readWhole={readWhole} /> : null}
    </>
  );
}

function MoreCharacters({ text, more, readWhole }: { text: string; more: number; readWhole?: ReadWhole }) {
  const t = useTranslations("LocalRuntime.deviceManagement.requestDetail");
  const [copy, setCopy] = useState<"copied" | "failed" | undefined>();
  const copyAll = async () => {
    try {
      const whole = (readWhole ? await readWhole() : undefined) ?? text;
      // In the desktop program its own clipboard command; the engine's clipboard there is closed to pages.
      if (native_runtime_available()) await setLocalClipboard(whole);
      else if (navigator.clipboard?.writeText) await navigator.clipboard.writeText(whole);
      else throw new Error("clipboard unavailable");
      setCopy("copied");
    } catch {
      setCopy("failed");
    }
  };
  return (
    <span className="mt-1 flex flex-wrap items-center gap-2 text-stone-500" data-testid="shown-more">
      {more ? <span>{t("moreCharacters", { count: more })}</span> : null}
      <Button className="px-2 py-0.5 text-xs" onClick={() => void copyAll()}>
        <Copy className="h-3.5 w-3.5" aria-hidden />
        {copy === "copied" ? t("copied") : copy === "failed" ? t("copyFailed") : t("copyAll")}
      </Button>
    </span>
  );
}
