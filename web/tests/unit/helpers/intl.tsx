// A wrapper that gives hooks and pieces under test the English catalog, as the app's provider does.
import type { ReactNode } from "react";
import { IntlProvider } from "use-intl";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";

export function English({ children }: { children: ReactNode }) {
  return (
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      {children}
    </IntlProvider>
  );
}
