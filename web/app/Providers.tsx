import type { ReactNode } from "react";
import { AppLocaleProvider } from "@/locale/AppLocaleProvider";
import { ShellLocaleSync } from "@/locale/ShellLocaleSync";
import type { Catalog } from "@/locale/catalogs";
import { ThemeProvider } from "./theme/ThemeProvider";
import { AuthProvider } from "./auth/AuthProvider";
import { PlatformAttributeSync } from "./PlatformAttributeSync";
import { Toaster } from "./toast/Toaster";
import { DesktopAuthDeepLinkListener } from "@/components/third-party-auth/DesktopAuthDeepLinkListener";

export interface ProvidersProps {
  children: ReactNode;
  locale: string;
  messages: Catalog;
}

/** Root of every page: language, theme, session, toasts and the always-present listeners. */
export function Providers({ children, locale, messages }: ProvidersProps) {
  return (
    <AppLocaleProvider initialLocale={locale} initialMessages={messages}>
      <ThemeProvider>
        <AuthProvider>
          <PlatformAttributeSync />
          <ShellLocaleSync />
          <DesktopAuthDeepLinkListener />
          {children}
          <Toaster />
        </AuthProvider>
      </ThemeProvider>
    </AppLocaleProvider>
  );
}
