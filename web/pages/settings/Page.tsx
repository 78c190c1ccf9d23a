import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { settingsApi, type SettingsPageReply } from "@/api/operations/settings";
import { useAuth } from "@/lib/auth/AuthProvider";
import { DesktopSidebar } from "@/components/nav/DesktopSidebar";
import { MobileBottomNav } from "@/components/nav/MobileBottomNav";
import { toast } from "@/components/toast/store";
import { useAppLocaleController } from "@/locale/AppLocaleProvider";
import { loadTranslator } from "@/locale/catalogs";
import { useStoredLocaleSync } from "@/locale/hooks";
import type { AssistantPersonalization, UserPreferences } from "@/model/types";
import { AIFabButton } from "@/components/assistant-button/AIFabButton";
import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import { QuickTimerProvider, QuickTimerToast } from "@/components/quick-timer";
import { AccountSection } from "./AccountSection";
import { AssistantPersonalizationSection } from "./AssistantPersonalizationSection";
import { DeleteAccountButton } from "./DeleteAccountButton";
import { GeneralSection, LocalRuntimeOverviewCard } from "./GeneralSection";
import { KELVRAPreferencesSection } from "./PreferencesSection";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";
import { canChangePreference } from "./settingsRules";
import { Button } from "@/components/ui/Button";

function Frame({ children }: { children: React.ReactNode }) {
  const assistant = useAiHelperModalState();
  return (
    <QuickTimerProvider>
      <div className="flex min-h-screen bg-amber-50/60 dark:bg-stone-950">
        <DesktopSidebar activeKey="settings" />
        <main className="min-w-0 flex-1 px-4 pb-28 pt-6 md:px-8 md:pb-10">{children}</main>
        <MobileBottomNav
          activeKey="me"
          center={<AIFabButton id="aiFabMobile" className="-mt-6" onAction={(tab) => assistant.openOn(tab)} />}
        />
        <div className="fixed bottom-8 right-8 z-40 hidden md:block">
          <AIFabButton id="aiFabDesktop" showDesktopTooltip onAction={(tab) => assistant.openOn(tab)} />
        </div>
      </div>
      <AiHelperModal {...assistant.modalProps} />
      <QuickTimerToast />
    </QuickTimerProvider>
  );
}

export default function SettingsPage() {
  const t = useTranslations("SettingsPage");
  const navigate = useNavigate();
  const { logout, refreshUser } = useAuth();
  const { setLocale, isPending: localePending } = useAppLocaleController();
  const [data, setData] = useState<SettingsPageReply | undefined>(undefined);
  const [personalization, setPersonalization] = useState<AssistantPersonalization | undefined>(undefined);
  const [loadFailed, setLoadFailed] = useState(false);
  const [loggingOut, setLoggingOut] = useState(false);
  const [deleting, setDeleting] = useState(false);
  // Only one preference change is in flight at a time, whatever the controls show meanwhile; each
  // save button sends once per press.
  const preferenceWrite = useOneAtATime();
  const accountWrite = useOneAtATime();
  const personalizationWrite = useOneAtATime();
  const deletion = useOneAtATime();

  const load = useCallback(async () => {
    setLoadFailed(false);
    setData(undefined);
    const [page, setup] = await Promise.allSettled([settingsApi.getSettingsPage(), settingsApi.getPersonalization()]);
    if (setup.status === "fulfilled") setPersonalization(setup.value);
    else {
      console.error("Failed to load assistant personalization:", setup.reason);
      setPersonalization(undefined);
    }
    if (page.status === "fulfilled") setData(page.value);
    else {
      console.error("Failed to load settings:", page.reason);
      setLoadFailed(true);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  useStoredLocaleSync(data?.settings?.ui_locale);

  async function sendPreferences(changes: Partial<UserPreferences>): Promise<UserPreferences | undefined> {
    if (!canChangePreference(Boolean(data), preferenceWrite.running)) return undefined;
    return preferenceWrite.run(() => writePreferences(changes));
  }

  async function writePreferences(changes: Partial<UserPreferences>): Promise<UserPreferences | undefined> {
    try {
      const reply = await settingsApi.updatePreferences(changes);
      setData((d) => d && { ...d, settings: { ...d.settings, ...reply } });
      return reply;
    } catch (err) {
      console.error("Failed to update settings:", err);
      toast({ title: t("updateErrorTitle"), description: t("updateErrorDescription"), variant: "destructive" });
      return undefined;
    }
  }

  async function changeLanguage(locale: string) {
    const reply = await sendPreferences({ ui_locale: locale, content_locale: locale });
    if (!reply) return;
    const target = reply.ui_locale ?? locale;
    try {
      const [tr] = await Promise.all([loadTranslator(target, "Language"), setLocale(target)]);
      toast({ title: tr("syncToastTitle"), description: tr("syncToastDescription") });
    } catch (err) {
      console.error("Failed to switch language:", err);
    }
  }

  async function saveAccount(changes: { display_name: string; avatar_url: string }): Promise<boolean> {
    return (await accountWrite.run(() => writeAccount(changes))) ?? false;
  }

  async function writeAccount(changes: { display_name: string; avatar_url: string }): Promise<boolean> {
    try {
      const reply = await settingsApi.updateAccountInfo(changes);
      await refreshUser();
      setData((d) => d && { ...d, account: { ...d.account, ...reply } });
      toast({ title: t("accountSavedTitle"), description: t("accountSavedDescription") });
      return true;
    } catch (err) {
      console.error("Failed to update account info:", err);
      toast({
        title: t("accountSaveErrorTitle"),
        description: t("accountSaveErrorDescription"),
        variant: "destructive",
      });
      return false;
    }
  }

  async function signOut() {
    setLoggingOut(true);
    try {
      await logout();
      navigate("/login", { replace: true });
    } catch (err) {
      console.error("Failed to logout:", err);
      toast({ title: t("logoutErrorTitle"), description: t("logoutErrorDescription"), variant: "destructive" });
      setLoggingOut(false);
    }
  }

  async function savePersonalization(changes: Partial<AssistantPersonalization>, reset: boolean) {
    await personalizationWrite.run(() => writePersonalization(changes, reset));
  }

  async function writePersonalization(changes: Partial<AssistantPersonalization>, reset: boolean) {
    try {
      setPersonalization(await settingsApi.updatePersonalization(changes));
      toast(
        reset
          ? { title: t("personalizationResetTitle"), description: t("personalizationResetDescription") }
          : { title: t("personalizationSavedTitle"), description: t("personalizationSavedDescription") },
      );
    } catch (err) {
      console.error("Failed to update assistant personalization:", err);
      toast({
        title: t("personalizationSaveErrorTitle"),
        description: t("personalizationSaveErrorDescription"),
        variant: "destructive",
      });
    }
  }

  async function deleteAccount() {
    await deletion.run(deleteAndLeave);
  }

  async function deleteAndLeave() {
    setDeleting(true);
    let reply: { message?: string } | undefined;
    try {
      reply = await settingsApi.deleteAccount();
    } catch (err) {
      console.error("Failed to delete account:", err);
      toast({ title: t("deleteErrorTitle"), description: t("deleteErrorDescription"), variant: "destructive" });
      setDeleting(false);
      return;
    }
    toast({ title: t("deleteSuccessTitle"), description: reply?.message });
    try {
      await logout();
    } catch (err) {
      console.error("Failed to logout after delete:", err);
    }
    navigate("/login", { replace: true });
  }

  let body: React.ReactNode;
  if (loadFailed) {
    body = (
      <div className="flex flex-col items-center gap-3 py-20 text-center" data-testid="settings-load-error">
        <p className="text-sm text-stone-600 dark:text-stone-300">{t("loadError")}</p>
        <Button type="button" onClick={() => void load()} className="px-4 py-2 text-sm">
          {t("retry")}
        </Button>
      </div>
    );
  } else if (!data) {
    body = (
      <div className="flex flex-col items-center gap-3 py-20" role="status" data-testid="settings-loading">
        <div className="h-8 w-8 animate-spin rounded-full border-4 border-amber-500 border-t-transparent" />
        <p className="text-sm text-stone-500">{t("loading")}</p>
      </div>
    );
  } else {
    const account = data.account ?? {};
    body = (
      <div className="space-y-5">
        <AccountSection
          avatarPath={account.avatar_url}
          displayName={account.display_name}
          email={account.email}
          syncStatus={account.sync_status}
          onSave={saveAccount}
          saving={accountWrite.running}
          onLogout={() => void signOut()}
          loggingOut={loggingOut}
        />
        <LocalRuntimeOverviewCard />
        <KELVRAPreferencesSection
          settings={data.settings ?? {}}
          updating={preferenceWrite.running || localePending}
          onLanguage={(l) => void changeLanguage(l)}
          onChange={(c) => void sendPreferences(c)}
        />
        {personalization ? (
          <AssistantPersonalizationSection
            record={personalization}
            onSave={(c, r) => void savePersonalization(c, r)}
            saving={personalizationWrite.running}
          />
        ) : null}
        <GeneralSection
          appVersion={data.app_version || "1.0.0"}
          onPrivacy={() => window.open("/privacy", "_blank", "noopener")}
        />
        <DeleteAccountButton onConfirm={() => void deleteAccount()} deleting={deleting} />
      </div>
    );
  }

  return (
    <Frame>
      <div className="mx-auto w-full max-w-2xl">
        <h1 className="mb-5 text-2xl font-semibold" data-testid="page-title">
          {t("title")}
        </h1>
        {body}
      </div>
    </Frame>
  );
}
