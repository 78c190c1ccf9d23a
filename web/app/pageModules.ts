import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import type { PageKey } from "./routeTable";

// One lazily loaded module per page.
export const PAGE_MODULES: Record<PageKey, LazyExoticComponent<ComponentType>> = {
  root: lazy(() => import("@/pages/root/Page")),
  today: lazy(() => import("@/pages/today/Page")),
  tasks: lazy(() => import("@/pages/tasks/Page")),
  task: lazy(() => import("@/pages/task/Page")),
  inbox: lazy(() => import("@/pages/inbox/Page")),
  focus: lazy(() => import("@/pages/focus/Page")),
  journey: lazy(() => import("@/pages/journeys/Page")),
  review: lazy(() => import("@/pages/review/Page")),
  companionReview: lazy(() => import("@/pages/companion-review/Page")),
  companion: lazy(() => import("@/pages/companion/Page")),
  companionBak: lazy(() => import("@/pages/companion-bak/Page")),
  crisis: lazy(() => import("@/pages/crisis/Page")),
  settings: lazy(() => import("@/pages/settings/Page")),
  localRuntime: lazy(() => import("@/pages/local-runtime/Page")),
  login: lazy(() => import("@/pages/login/Page")),
  register: lazy(() => import("@/pages/register/Page")),
  forgotPassword: lazy(() => import("@/pages/forgot-password/Page")),
  resetPassword: lazy(() => import("@/pages/reset-password/Page")),
  verifyEmail: lazy(() => import("@/pages/verify-email/Page")),
  authComplete: lazy(() => import("@/pages/auth-complete/Page")),
  onboarding: lazy(() => import("@/pages/onboarding/Page")),
  welcome: lazy(() => import("@/pages/welcome/Page")),
  privacy: lazy(() => import("@/pages/privacy/Page")),
  terms: lazy(() => import("@/pages/terms/Page")),
};
