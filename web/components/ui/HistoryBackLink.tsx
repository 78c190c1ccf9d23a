import type { ReactNode } from "react";
import { useTranslations } from "use-intl";
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";

/** Where the back link goes: a safe "back" path, else history back, else the fallback. */
export function resolveHistoryBack(search: string, historyLength: number, fallbackHref: string) {
  const back = normalizeSafeReturnPath(new URLSearchParams(search).get("back"));
  if (back) return { kind: "replace" as const, href: back };
  if (historyLength > 1) return { kind: "back" as const };
  return { kind: "open" as const, href: fallbackHref };
}

export function HistoryBackLink({
  fallbackHref = "/login",
  children,
}: {
  fallbackHref?: string;
  children?: ReactNode;
}) {
  const t = useTranslations("SettingsDetailShell");
  const onClick = () => {
    const action = resolveHistoryBack(window.location.search, window.history.length, fallbackHref);
    if (action.kind === "replace") window.location.replace(action.href);
    else if (action.kind === "back") window.history.back();
    else window.location.assign(action.href);
  };
  return (
    <button type="button" onClick={onClick} className="text-sm text-amber-700 hover:underline dark:text-amber-300">
      {children ?? t("backFallback")}
    </button>
  );
}
