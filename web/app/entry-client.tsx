import { StrictMode, useEffect, type ReactNode } from "react";
import { createRoot, hydrateRoot, type RootOptions } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { App } from "./App";
import { normalizeRoutePath } from "./routeTable";
import { whenDocumentParsed } from "./boot/documentParsed";
import { markInterfaceStarted } from "./boot/startedMarker";
import { reportStartupFailure } from "./boot/startupFailure";

function StartedMarker({ children }: { children: ReactNode }) {
  useEffect(() => markInterfaceStarted(document), []);
  return children;
}

function start(): void {
  const container = document.getElementById("root");
  if (!container) throw new Error("the page has no root element");

  const routePath = normalizeRoutePath(window.location.pathname);
  if (routePath !== window.location.pathname) {
    window.history.replaceState(window.history.state, "", routePath + window.location.search + window.location.hash);
  }

  const tree = (
    <StrictMode>
      <StartedMarker>
        <BrowserRouter>
          <App />
        </BrowserRouter>
      </StartedMarker>
    </StrictMode>
  );
  // An error no component handles takes the whole tree down: show a message, never a blank page.
  const options: RootOptions = { onUncaughtError: (error) => reportStartupFailure(document, error) };

  // The export holds one prerendered page per route; dynamic routes (and the root page served for
  // unknown paths) are rendered fresh for the address actually shown.
  if (container.dataset.prerenderedPath === routePath && container.firstElementChild) {
    hydrateRoot(container, tree, options);
  } else {
    container.textContent = "";
    createRoot(container, options).render(tree);
  }
}

whenDocumentParsed(document, () => {
  try {
    start();
  } catch (error) {
    reportStartupFailure(document, error);
  }
});
