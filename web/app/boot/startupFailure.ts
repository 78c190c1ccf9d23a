// What the page shows when the interface cannot start (or its whole tree fails later): a plain
// message in the user's language with a reload button, built without React so it shows even
// when React itself is what failed.
import { APP_LOCALE_COOKIE_NAME, normalizeAppLocale, type AppLocale } from "@/locale/locales";
import { clearInterfaceStarted, tellWindowStarted } from "./startedMarker";

export const STARTUP_FAILURE_TEXTS: Record<AppLocale, { message: string; reload: string }> = {
  "en-US": {
    message: "Norvanta could not be loaded. Reload the page; if this keeps happening, restart the app.",
    reload: "Reload",
  },
  "zh-CN": { message: "Norvanta 未能加载。请重新加载页面；如果问题持续出现，请重新启动应用。", reload: "重新加载" },
  "fr-FR": {
    message:
      "Impossible de charger Norvanta. Rechargez la page\u00a0; si le problème persiste, redémarrez l’application.",
    reload: "Recharger",
  },
  "es-ES": {
    message: "No se pudo cargar Norvanta. Recarga la página; si sigue ocurriendo, reinicia la aplicación.",
    reload: "Recargar",
  },
};

function cookieValue(cookieText: string, name: string): string {
  for (const item of cookieText.split(";")) {
    const [key, ...rest] = item.trim().split("=");
    if (key === name) {
      try {
        return decodeURIComponent(rest.join("="));
      } catch {
        return rest.join("=");
      }
    }
  }
  return "";
}

/** The user's chosen language when one is stored, otherwise the document's own language. */
export function startupFailureLocale(doc: Document): AppLocale {
  let chosen = "";
  try {
    chosen = cookieValue(doc.cookie, APP_LOCALE_COOKIE_NAME);
  } catch {
    chosen = "";
  }
  return normalizeAppLocale(chosen || doc.documentElement.lang);
}

/** Replaces the page's content with the failure message. */
export function showStartupFailure(doc: Document): void {
  clearInterfaceStarted(doc);
  const texts = STARTUP_FAILURE_TEXTS[startupFailureLocale(doc)];
  const container = doc.getElementById("root") ?? doc.body;
  if (!container) return;

  const box = doc.createElement("div");
  box.setAttribute("role", "alert");
  box.dataset.norvantaStartupFailure = "";
  box.style.cssText =
    "box-sizing:border-box;min-height:100vh;display:flex;flex-direction:column;align-items:center;justify-content:center;" +
    "gap:16px;padding:24px;text-align:center;font-family:system-ui,sans-serif;font-size:16px;line-height:1.5;";
  const text = doc.createElement("p");
  text.style.cssText = "margin:0;max-width:28em;";
  text.textContent = texts.message;
  const button = doc.createElement("button");
  button.type = "button";
  button.textContent = texts.reload;
  button.style.cssText =
    "padding:8px 20px;border-radius:9999px;border:0;background:#F59E0B;color:#1c1917;font:inherit;cursor:pointer;";
  button.addEventListener("click", () => doc.defaultView?.location.reload());
  box.append(text, button);
  container.replaceChildren(box);
}

/** Logs a start-up failure and shows the message in place of the page. */
export function reportStartupFailure(doc: Document, error: unknown): void {
  console.error("The interface could not be shown:", error);
  try {
    showStartupFailure(doc);
  } catch (showError) {
    console.error("Could not show the start-up failure:", showError);
  }
  tellWindowStarted();
}
