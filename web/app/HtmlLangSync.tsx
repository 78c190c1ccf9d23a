import { useLayoutEffect } from "react";
import { useLocale } from "use-intl";

/** Keeps `<html lang>` on the interface's language, so assistive technology reads each text in it. */
export function HtmlLangSync() {
  const locale = useLocale();
  useLayoutEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);
  return null;
}
