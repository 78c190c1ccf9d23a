// The route table: every page of the interface, the address it is exported under and whether it
// needs a signed-in user. Dynamic routes are exported once for the placeholder id.

export const PLACEHOLDER_ID = "__norvanta__";

export type PageKey =
  | "root"
  | "today"
  | "tasks"
  | "task"
  | "inbox"
  | "focus"
  | "journey"
  | "review"
  | "companionReview"
  | "companion"
  | "companionBak"
  | "crisis"
  | "settings"
  | "localRuntime"
  | "login"
  | "register"
  | "forgotPassword"
  | "resetPassword"
  | "verifyEmail"
  | "authComplete"
  | "onboarding"
  | "welcome"
  | "privacy"
  | "terms";

export interface RouteEntry {
  key: PageKey;
  /** Router pattern. */
  path: string;
  /** Path the page is exported under. */
  exportPath: string;
  needsAuth: boolean;
  /** Placeholder heading for pages whose own issue is still open. */
  title: string;
}

function route(key: PageKey, path: string, needsAuth: boolean, title: string): RouteEntry {
  return { key, path, exportPath: path.replace(/:[A-Za-z]+/g, PLACEHOLDER_ID), needsAuth, title };
}

export const ROUTES: readonly RouteEntry[] = [
  route("root", "/", false, "Norvanta"),
  route("today", "/today", true, "Today"),
  route("tasks", "/tasks", true, "Tasks"),
  route("task", "/task/:id", true, "Task"),
  route("inbox", "/inbox", true, "Inbox"),
  route("focus", "/focus", true, "Focus"),
  route("journey", "/journeys/:id", true, "Journey"),
  route("review", "/review", true, "Weekly review"),
  route("companionReview", "/review/companion/:id", true, "Companion session review"),
  route("companion", "/companion", true, "Companion"),
  route("companionBak", "/companion-bak", true, "Companion"),
  route("crisis", "/crisis", false, "Crisis support"),
  route("settings", "/settings", true, "Settings"),
  route("localRuntime", "/settings/local-runtime", true, "Local runtime"),
  route("login", "/login", false, "Sign in"),
  route("register", "/register", false, "Create account"),
  route("forgotPassword", "/forgot-password", false, "Forgot password"),
  route("resetPassword", "/reset-password", false, "Reset password"),
  route("verifyEmail", "/verify-email", false, "Verify email"),
  route("authComplete", "/auth/complete", false, "Signing in"),
  route("onboarding", "/onboarding", false, "Onboarding"),
  route("welcome", "/welcome", false, "Welcome"),
  route("privacy", "/privacy", false, "Privacy Policy"),
  route("terms", "/terms", false, "Terms of Service"),
];

/** Export file of a route: "/index.html" for the root, else "<path>/index.html". */
export function exportFileFor(exportPath: string): string {
  return exportPath === "/" ? "/index.html" : `${exportPath}/index.html`;
}

/**
 * Normalises an address path the way the asset table may present it ("/today/", "/today/index.html")
 * to the router's form ("/today").
 */
export function normalizeRoutePath(pathname: string): string {
  let p = pathname.replace(/\/index\.html$/, "/");
  if (p.length > 1) p = p.replace(/\/+$/, "");
  return p || "/";
}
