import { useEffect, useRef, useState } from "react";
import { useSearchParams } from "react-router";
import { TabPanel, tabIds } from "@/components/ui/Tabs";
import { useTranslations } from "use-intl";
import { isLocalAgentRuntimeAvailable } from "@/native/localAgent";
import { settingsApi } from "@/api/operations/settings";
import { useStoredLocaleSync } from "@/locale/hooks";
import { SettingsDetailShell } from "./SettingsDetailShell";
import { LocalAgentSection } from "./LocalAgentSection";
import { DevicesTab, type DevicesTabHandle } from "./devices/DevicesTab";
import { SubTabs } from "./ui";

type Tab = "local-runtime" | "devices";

export default function Page() {
  const t = useTranslations("LocalRuntime");
  const [params] = useSearchParams();
  const queryTab = params.get("tab");
  const [detecting, setDetecting] = useState(true);
  const [available, setAvailable] = useState(false);
  const [tab, setTab] = useState<Tab>("devices");
  const devicesRef = useRef<DevicesTabHandle>(null);
  const [storedLocale, setStoredLocale] = useState<string | null>(null);
  useStoredLocaleSync(storedLocale);

  // The page speaks the language saved in the user's preferences, as the settings page does.
  useEffect(() => {
    let live = true;
    settingsApi
      .getPreferences()
      .then((prefs) => {
        if (live && typeof prefs?.ui_locale === "string") setStoredLocale(prefs.ui_locale);
      })
      .catch((err) => console.error("Failed to load preferences:", err));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    let live = true;
    setDetecting(true);
    isLocalAgentRuntimeAvailable()
      .then((ok) => {
        if (!live) return;
        setAvailable(ok);
        setTab(ok && queryTab !== "devices" ? "local-runtime" : "devices");
      })
      .catch((err) => {
        console.error("Failed to detect local runtime availability:", err);
        if (!live) return;
        setAvailable(false);
        setTab("devices");
      })
      .finally(() => {
        if (live) setDetecting(false);
      });
    return () => {
      live = false;
    };
  }, [queryTab]);

  const choose = (next: Tab) => setTab(next);

  return (
    <SettingsDetailShell title={t("page.title")}>
      {detecting ? (
        <p className="py-8 text-center text-sm text-stone-500" data-testid="detecting-runtime">
          {t("page.detectingRuntime")}
        </p>
      ) : (
        <>
          {available ? (
            <SubTabs
              label={t("page.tabsAriaLabel")}
              idPrefix="local-runtime-page"
              value={tab}
              onChange={choose}
              tabs={[
                { id: "local-runtime", label: t("page.tabs.localRuntime") },
                { id: "devices", label: t("page.tabs.devices") },
              ]}
            />
          ) : null}
          {available ? (
            <TabPanel
              id={tabIds("local-runtime-page", "local-runtime").panel}
              labelledBy={tabIds("local-runtime-page", "local-runtime").tab}
              hidden={tab !== "local-runtime"}
            >
              <LocalAgentSection onPaired={() => devicesRef.current?.reloadQuietly()} />
            </TabPanel>
          ) : null}
          {available ? (
            <TabPanel
              id={tabIds("local-runtime-page", "devices").panel}
              labelledBy={tabIds("local-runtime-page", "devices").tab}
              hidden={tab !== "devices"}
            >
              <DevicesTab ref={devicesRef} monitorEnabled={tab === "devices"} />
            </TabPanel>
          ) : (
            <DevicesTab ref={devicesRef} monitorEnabled={false} />
          )}
        </>
      )}
    </SettingsDetailShell>
  );
}
