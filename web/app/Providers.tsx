import type { ReactNode } from "react";
import { IntlProvider } from "use-intl";

export interface ProvidersProps {
  children: ReactNode;
  locale: string;
  messages: Record<string, unknown>;
}

export function Providers({ children, locale, messages }: ProvidersProps) {
  return (
    <IntlProvider locale={locale} messages={messages as never} timeZone="UTC" onError={() => {}}>
      {children}
    </IntlProvider>
  );
}
