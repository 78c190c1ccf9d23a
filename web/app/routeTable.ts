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
}

function route(key: PageKey, path: string, needsAuth: boolean): RouteEntry {
  return { key, path, exportPath: path.replace(/:[A-Za-z]+/g, PLACEHOLDER_ID), needsAuth };
}

export const ROUTES: readonly RouteEntry[] = [
  route("root", "/", false),
  route("today", "/today", true),
  route("tasks", "/tasks", true),
  route("task", "/task/:id", true),
  route("inbox", "/inbox", true),
  route("focus", "/focus", true),
  route("journey", "/journeys/:id", true),
  route("review", "/review", true),
  route("companionReview", "/review/companion/:id", true),
  route("companion", "/companion", true),
  route("companionBak", "/companion-bak", true),
  route("crisis", "/crisis", false),
  route("settings", "/settings", true),
  route("localRuntime", "/settings/local-runtime", true),
  route("login", "/login", false),
  route("register", "/register", false),
  route("forgotPassword", "/forgot-password", false),
  route("resetPassword", "/reset-password", false),
  route("verifyEmail", "/verify-email", false),
  route("authComplete", "/auth/complete", false),
  route("onboarding", "/onboarding", false),
  route("welcome", "/welcome", false),
  route("privacy", "/privacy", false),
  route("terms", "/terms", false),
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
