// Test page for the browser tests: the assistant button, the AI modal and the quick timer the way a
// main page carries them, in the language named by ?locale=.
import { createRoot } from "react-dom/client";
import { IntlProvider } from "use-intl";
import "@/app/styles.css";
import { loadMessages } from "@/locale/catalogs";
import { AIFabButton } from "@/components/assistant-button/AIFabButton";
import { AiHelperModal } from "@/components/ai-modal/AiHelperModal";
import { useAiHelperModalState } from "@/components/ai-modal/useAiHelperModalState";
import { QuickTimerProvider, QuickTimerToast } from "@/components/quick-timer";

function Page() {
  const modal = useAiHelperModalState();
  return (
    <QuickTimerProvider>
      <main className="min-h-screen bg-amber-50/40 p-6 dark:bg-stone-950">
        <h1 className="text-lg font-semibold text-stone-700">harness</h1>
        <div className="fixed bottom-24 right-6 hidden md:block">
          <AIFabButton id="aiFabDesktop" showDesktopTooltip onAction={(kind) => modal.openOn(kind)} />
        </div>
        <div className="fixed bottom-4 left-1/2 -translate-x-1/2 md:hidden">
          <AIFabButton id="aiFabMobile" onAction={(kind) => modal.openOn(kind)} />
        </div>
      </main>
      <AiHelperModal {...modal.modalProps} />
      <QuickTimerToast />
    </QuickTimerProvider>
  );
}

const locale = new URLSearchParams(window.location.search).get("locale") ?? "en-US";
document.documentElement.lang = locale;
loadMessages(locale).then((messages) => {
  createRoot(document.getElementById("root")!).render(
    <IntlProvider locale={locale} messages={messages} timeZone="UTC">
      <Page />
    </IntlProvider>,
  );
});
