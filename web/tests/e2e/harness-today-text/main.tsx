// A page that shows the Today text view alone, against the development cloud service, for the
// browser tests. ?locale= picks the language.
import "@/app/styles.css";
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { Providers } from "@/app/Providers";
import { loadMessages } from "@/locale/catalogs";
import { normalizeAppLocale, setAppLocaleCookie } from "@/locale/locales";
import { TodayTextView } from "@/pages/today/text-view/TodayTextView";

declare global {
  interface Window {
    __TEXT_VIEW_BACK__?: number;
  }
}

function Harness() {
  const [token, setToken] = useState(0);
  return (
    <main className="mx-auto max-w-3xl px-4 py-6">
      <TodayTextView
        onBack={() => (window.__TEXT_VIEW_BACK__ = (window.__TEXT_VIEW_BACK__ ?? 0) + 1)}
        refreshToken={token}
      />
      <button
        type="button"
        data-testid="harness-refresh-token"
        style={{ position: "absolute", left: -9999 }}
        onClick={() => setToken((t) => t + 1)}
      >
        refresh token
      </button>
    </main>
  );
}

const locale = normalizeAppLocale(new URLSearchParams(window.location.search).get("locale") ?? "en-US");
// The language is chosen here, so the page does not adopt the system's.
setAppLocaleCookie(locale);
const messages = await loadMessages(locale);
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BrowserRouter>
      <Providers locale={locale} messages={messages}>
        <Harness />
      </Providers>
    </BrowserRouter>
  </StrictMode>,
);
