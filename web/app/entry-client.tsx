import { StrictMode } from "react";
import { createRoot, hydrateRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { App } from "./App";
import { normalizeRoutePath } from "./routeTable";

const container = document.getElementById("root")!;
const routePath = normalizeRoutePath(window.location.pathname);
if (routePath !== window.location.pathname) {
  window.history.replaceState(window.history.state, "", routePath + window.location.search + window.location.hash);
}

const tree = (
  <StrictMode>
    <BrowserRouter>
      <App />
    </BrowserRouter>
  </StrictMode>
);

// The export holds one prerendered page per route; dynamic routes (and the root page served for
// unknown paths) are rendered fresh for the address actually shown.
if (container.dataset.prerenderedPath === routePath && container.firstElementChild) {
  hydrateRoot(container, tree);
} else {
  container.textContent = "";
  createRoot(container).render(tree);
}
