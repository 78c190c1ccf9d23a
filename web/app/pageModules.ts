import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import type { PageKey } from "./routeTable";

type PageModule = { default: ComponentType };

interface LazyPage {
  Component: LazyExoticComponent<ComponentType>;
  preload: () => Promise<void>;
}

// A page module that can be loaded ahead of its first render. Once loaded, the lazy component
// resolves at once (its loader hands over a thenable that settles synchronously), so the page
// that was prerendered hydrates in place instead of dropping to its fallback spinner first.
function lazyPage(load: () => Promise<PageModule>): LazyPage {
  let loaded: PageModule | undefined;
  const loadOnce = () => load().then((module) => (loaded = module));
  const Component = lazy(() =>
    loaded
      ? ({ then: (resolve: (m: PageModule) => void) => resolve(loaded!) } as unknown as Promise<PageModule>)
      : loadOnce(),
  );
  return { Component, preload: () => (loaded ? Promise.resolve() : loadOnce().then(() => undefined)) };
}

// One lazily loaded module per page.
const PAGES: Record<PageKey, LazyPage> = {
  root: lazyPage(() => import("@/pages/root/Page")),
  today: lazyPage(() => import("@/pages/today/Page")),
  tasks: lazyPage(() => import("@/pages/tasks/Page")),
  task: lazyPage(() => import("@/pages/task/Page")),
  inbox: lazyPage(() => import("@/pages/inbox/Page")),
  focus: lazyPage(() => import("@/pages/focus/Page")),
  journey: lazyPage(() => import("@/pages/journeys/Page")),
  review: lazyPage(() => import("@/pages/review/Page")),
  companionReview: lazyPage(() => import("@/pages/companion-review/Page")),
  companion: lazyPage(() => import("@/pages/companion/Page")),
  companionBak: lazyPage(() => import("@/pages/companion-bak/Page")),
  crisis: lazyPage(() => import("@/pages/crisis/Page")),
  settings: lazyPage(() => import("@/pages/settings/Page")),
  localRuntime: lazyPage(() => import("@/pages/local-runtime/Page")),
  login: lazyPage(() => import("@/pages/login/Page")),
  register: lazyPage(() => import("@/pages/register/Page")),
  forgotPassword: lazyPage(() => import("@/pages/forgot-password/Page")),
  resetPassword: lazyPage(() => import("@/pages/reset-password/Page")),
  verifyEmail: lazyPage(() => import("@/pages/verify-email/Page")),
  authComplete: lazyPage(() => import("@/pages/auth-complete/Page")),
  onboarding: lazyPage(() => import("@/pages/onboarding/Page")),
  welcome: lazyPage(() => import("@/pages/welcome/Page")),
  privacy: lazyPage(() => import("@/pages/privacy/Page")),
  terms: lazyPage(() => import("@/pages/terms/Page")),
};

export const PAGE_MODULES = Object.fromEntries(
  Object.entries(PAGES).map(([key, page]) => [key, page.Component]),
) as Record<PageKey, LazyExoticComponent<ComponentType>>;

/** Loads a page's module ahead of its first render. */
export function preloadPage(key: PageKey): Promise<void> {
  return PAGES[key].preload();
}
