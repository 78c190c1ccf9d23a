import { StrictMode, useEffect, useLayoutEffect, type ReactNode } from "react";
import { createRoot, hydrateRoot, type Root, type RootOptions } from "react-dom/client";
import { BrowserRouter, matchPath } from "react-router";
import { App } from "./App";
import { normalizeRoutePath, ROUTES } from "./routeTable";
import { preloadPage } from "./pageModules";
import { whenDocumentParsed } from "./boot/documentParsed";
import { ENTRY_MARK, markInterfaceStarted, markStartUp, PAGE_MARK, tellWindowStarted } from "./boot/startedMarker";
import { reportStartupFailure } from "./boot/startupFailure";
import { resolveInitialLocale } from "@/locale/initialLocale";
import { reportUncaughtError, startErrorReporting } from "./boot/errorReporting";
import { installKeyRules } from "@/lib/saving/keyRules";
import { namePageReplays } from "./startReplays";

markStartUp(document, ENTRY_MARK);

function StartedMarker({ children }: { children: ReactNode }) {
  // The window is told as soon as the first commit is in the document, ahead of the calls the
  // tree's own first effects make; the marker follows those effects.
  useLayoutEffect(() => tellWindowStarted(), []);
  useEffect(() => markInterfaceStarted(document), []);
  return children;
}

/** Loads the module of the page at `routePath` first, so its first render does not suspend. */
async function preloadRoute(routePath: string): Promise<void> {
  const entry = ROUTES.find((route) => matchPath(route.path, routePath));
  if (!entry) return;
  try {
    await preloadPage(entry.key);
  } catch (error) {
    // The page's own render loads it again and reports a failure.
    console.error("Failed to preload the page:", error);
  }
}

async function start(): Promise<void> {
  const container = document.getElementById("root");
  if (!container) throw new Error("the page has no root element");

  const routePath = normalizeRoutePath(window.location.pathname);
  if (routePath !== window.location.pathname) {
    window.history.replaceState(window.history.state, "", routePath + window.location.search + window.location.hash);
  }

  const [initial] = await Promise.all([
    resolveInitialLocale(document.cookie),
    preloadRoute(routePath).then(() => markStartUp(document, PAGE_MARK)),
  ]);

  const tree = (
    <StrictMode>
      <StartedMarker>
        <BrowserRouter>
          <App locale={initial.locale} messages={initial.messages} />
        </BrowserRouter>
      </StartedMarker>
    </StrictMode>
  );
  // An error no component handles takes the whole tree down: show a message, never a blank page.
  // The root is unmounted first (outside React's own work), so no commit React still has scheduled
  // for it can empty the container after the message is in.
  let root: Root | undefined;
  const options: RootOptions = {
    onUncaughtError: (error) =>
      setTimeout(() => {
        reportUncaughtError(error);
        root?.unmount();
        reportStartupFailure(document, error);
      }, 0),
  };

  // The export holds one prerendered page per route; dynamic routes (and the root page served for
  // unknown paths) are rendered fresh for the address actually shown. The export is English: a page
  // that starts in another language is rendered fresh too.
  const prerendered = container.dataset.prerenderedPath === routePath && container.firstElementChild;
  if (prerendered && initial.locale === "en-US") {
    root = hydrateRoot(container, tree, options);
  } else {
    container.textContent = "";
    root = createRoot(container, options);
    root.render(tree);
  }
}

void startErrorReporting();
// A held key presses nothing more.
installKeyRules(document);
// What a page's own rules send again from the journal at every sign-in.
namePageReplays();

whenDocumentParsed(document, () => {
  start().catch((error: unknown) => {
    reportUncaughtError(error);
    reportStartupFailure(document, error);
  });
});
