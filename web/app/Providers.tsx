import type { ReactNode } from "react";
import { AppLocaleProvider } from "@/locale/AppLocaleProvider";
import { ShellLocaleSync } from "@/locale/ShellLocaleSync";
import type { Catalog } from "@/locale/catalogs";
import { ThemeProvider } from "@/lib/theme/ThemeProvider";
import { AuthProvider } from "@/lib/auth/AuthProvider";
import { PlatformAttributeSync } from "./PlatformAttributeSync";
import { HtmlLangSync } from "./HtmlLangSync";
import { Toaster } from "@/components/toast/Toaster";
import { FocusKeeper } from "@/components/focus/FocusKeeper";
import { DesktopAuthDeepLinkListener } from "@/components/third-party-auth/DesktopAuthDeepLinkListener";
import { AchievementNotificationBridge } from "@/components/achievements/AchievementNotificationBridge";
import { AchievementUnlockCenter } from "@/components/achievements/AchievementUnlockCenter";

export interface ProvidersProps {
  children: ReactNode;
  locale: string;
  messages: Catalog;
}

/** Root of every page: language, theme, session, toasts and the always-present listeners (the focus keeper among them). */
export function Providers({ children, locale, messages }: ProvidersProps) {
  return (
    <AppLocaleProvider initialLocale={locale} initialMessages={messages}>
      <HtmlLangSync />
      <ThemeProvider>
        <AuthProvider>
          <PlatformAttributeSync />
          <ShellLocaleSync />
          <DesktopAuthDeepLinkListener />
          {children}
          <AchievementNotificationBridge />
          <AchievementUnlockCenter />
          <Toaster />
          <FocusKeeper />
        </AuthProvider>
      </ThemeProvider>
    </AppLocaleProvider>
  );
}
