// Accounts and signed-in pages for browser tests against the development cloud service.
//   const person = await seedUser(cloud, { locale: "fr-FR", tasks: [...] });      // {email, password, tasks}
//   const { context, page, errors } = await openSignedIn(browser, site, person, { viewport, locale });
//   const { context, page, errors } = await openSignedInInLanguage(browser, site, person, { viewport, locale });
//   const { context, page, errors } = await sessionContext(browser, cloud, person.email, contextOptions);
//   await signInto(context, cloud, person.email);                                   // signed in as another
//   const { context, page, errors, email } = await signedInContext(browser, cloud, { tag });  // a new account
//   const { status, body } = await apiGet(page, cloud, "/settings/preferences");
//   await control(cloud, "POST", "/fail-next", {...});                              // control API, JSON or null
//   await streamOpen(page, cloud, person.email);                                    // the page listens
//   await notifyListening(page, cloud, person.email, { type, title, message, payload }); // reaches it
//   await notifyUntilShown(page, cloud, person.email, notification, (ms) => shownWithin(ms));
import fs from "node:fs";
import { newLoopbackContext, interfaceStarted } from "./browser.mjs";
import { nativeStandInScript } from "./nativeStandIn.mjs";
import { scaled } from "../timeScale.mjs";

export const PASSWORD = "calm-pace-42";
const PRE_AUTH_LOCALE_KEY = "kelvra-app-web:pre-auth-locale:v1";

/** A call to the service's control routes; its JSON answer, or null for an empty one. Throws unless 2xx. */
export async function control(cloud, method, route, body) {
  const res = await fetch(`${cloud}/__control${route}`, {
    method,
    headers: { "Content-Type": "application/json", "X-Norvanta-Control": "1" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`control ${method} ${route}: ${res.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

/**
 * Resolves once `page` (signed in as `email`) has the service's live notification stream open: a
 * stream opened since the page's document started (a page left a moment ago may still hold its own).
 */
export async function streamOpen(page, cloud, email) {
  const since = Math.floor(await page.evaluate(() => performance.timeOrigin));
  const within = Math.min(120000, scaled(15000));
  return control(cloud, "POST", "/listening", { email, since, within });
}

/** A notification from the service that reaches `page` (sent once its stream is open). */
export async function notifyListening(page, cloud, email, notification) {
  await streamOpen(page, cloud, email);
  return control(cloud, "POST", "/notify", { email, ...notification });
}

/**
 * Sends `notification` to `page` until `shown(ms)` (a wait of up to `ms`, scaled) says it showed: a
 * page opens more than one stream (the bell's, the achievements'), each a moment after it starts, and
 * the first to open need not be the one that shows this notification. Throws after `tries` sends.
 */
export async function notifyUntilShown(page, cloud, email, notification, shown, tries = 6) {
  for (let i = 0; i < tries; i++) {
    await notifyListening(page, cloud, email, notification);
    if (await shown(5000)) return;
  }
  throw new Error(`${notification.type ?? "a notification"} sent ${tries} times never showed`);
}

// A moment still ahead and still today in the local zone (the page's Today), as ISO text: `hours`
// from now when that is before midnight, else the `nth` of three points between now and midnight.
export function laterToday(hours, nth = 1) {
  const now = new Date();
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  const left = midnight.getTime() - now.getTime();
  const ahead = hours * 3600000 < left - 60000 ? hours * 3600000 : Math.floor((left * nth) / 3);
  return new Date(now.getTime() + ahead).toISOString();
}

export function uniqueEmail(tag) {
  return `${tag}-${Date.now()}-${Math.floor(Math.random() * 1e6)}@example.test`;
}

/**
 * Seeds one account (display name "Mia", `locale` for interface and content, the default Today view)
 * with `tasks`, `inbox`, `notifications`, `journeys` and `devices` (each owned by it); `preferences`
 * adds to its preferences; `onboardingCompleted: false` leaves its onboarding to do.
 */
export async function seedUser(
  cloud,
  {
    tag = "e2e",
    locale = "en-US",
    preferences = {},
    tasks = [],
    inbox = [],
    notifications,
    journeys,
    devices,
    personalization,
    onboardingCompleted = true,
  } = {},
) {
  const email = uniqueEmail(tag);
  const password = PASSWORD;
  const own = (items) => items.map((item) => ({ user: email, ...item }));
  const seeded = await control(cloud, "POST", "/seed", {
    users: [
      {
        email,
        password,
        display_name: "Mia",
        onboarding_completed: onboardingCompleted,
        preferences: {
          ui_locale: locale,
          content_locale: locale,
          today_entry_view_preference: "default",
          ...preferences,
        },
        ...(personalization ? { personalization } : {}),
      },
    ],
    tasks: own(tasks),
    inbox: own(inbox),
    ...(notifications ? { notifications: own(notifications) } : {}),
    ...(journeys ? { journeys: own(journeys) } : {}),
    ...(devices ? { devices: own(devices) } : {}),
  });
  return {
    email,
    password,
    tasks: seeded?.tasks ?? [],
    journeys: seeded?.journeys ?? [],
    devices: seeded?.devices ?? [],
  };
}

/**
 * A new context (the native stand-in, `locale` as the sign-in page's language, `initScripts` added,
 * `viewport` and `deviceScaleFactor` as given)
 * signed in through the sign-in form; resolves on "/today" with the page and its uncaught errors.
 */
export async function openSignedIn(
  browser,
  site,
  person,
  { viewport = { width: 1280, height: 800 }, deviceScaleFactor = 1, locale = "en-US", initScripts = [] } = {},
) {
  const context = await newLoopbackContext(browser, { viewport, deviceScaleFactor, timezoneId: "UTC" });
  await context.addInitScript(nativeStandInScript({ systemLocale: locale }));
  // The language picked on the sign-in page is the one saved after sign-in.
  await context.addInitScript(
    ([key, l]) => {
      if (!window.localStorage.getItem(key)) window.localStorage.setItem(key, l);
    },
    [PRE_AUTH_LOCALE_KEY, locale],
  );
  for (const script of initScripts) await context.addInitScript(script);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  if (process.env.E2E_DEBUG) page.on("console", (m) => console.log("console:", m.text()));
  try {
    await page.goto(`${site}/login/`);
    // Fill the form once the page's script owns it.
    await interfaceStarted(page);
    await page.locator("#login-email").fill(person.email);
    await page.locator("#login-password").fill(person.password);
    await page.getByTestId("login-submit").click();
    await page.waitForURL((url) => url.pathname === "/today", { timeout: scaled(15000) });
  } catch (err) {
    const shown = await page
      .locator("body")
      .innerText()
      .catch(() => "");
    await context.close();
    throw new Error(`sign-in did not reach /today (at ${page.url()}): ${shown.slice(0, 300)}`, { cause: err });
  }
  return { context, page, errors };
}

/** Resolves once Today speaks `locale`: it adopts the stored language after its first paint. */
export async function todayInLanguage(page, locale) {
  const nextStep = JSON.parse(fs.readFileSync(new URL(`../../i18n/${locale}.json`, import.meta.url), "utf8"))
    .HeroNextAction.variant.default;
  await page.waitForFunction(
    (text) => document.querySelector('[data-testid="mode-default"]')?.textContent === text,
    nextStep,
    { timeout: scaled(15000) },
  );
}

/** As openSignedIn, and on "/today" in the stored language, so that the pages opened next start in it. */
export async function openSignedInInLanguage(browser, site, person, options = {}) {
  const opened = await openSignedIn(browser, site, person, options);
  try {
    await todayInLanguage(opened.page, options.locale ?? "en-US");
  } catch (err) {
    await opened.context.close();
    throw err;
  }
  return opened;
}

/** A new context carrying a session cookie the service hands out for `email` (no sign-in page). */
export async function sessionContext(browser, cloud, email, contextOptions = {}) {
  const context = await newLoopbackContext(browser, contextOptions);
  await signInto(context, cloud, email);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  return { context, page, errors };
}

/** Gives `context` the service's session cookie for `email`, and no other cookie. */
export async function signInto(context, cloud, email) {
  const { cookie } = await control(cloud, "POST", "/session", { email });
  const host = new URL(cloud).hostname;
  await context.clearCookies();
  await context.addCookies([
    { name: cookie.name, value: cookie.value, domain: host, path: "/", httpOnly: true, secure: true, sameSite: "None" },
  ]);
}

/** A browser context signed in as a new account. */
export async function signedInContext(browser, cloud, { onboardingCompleted = true, tag = "page" } = {}) {
  const email = uniqueEmail(`e2e-${tag}`);
  const password = PASSWORD;
  await control(cloud, "POST", "/seed", {
    users: [{ email, password, display_name: "Pat Page", onboarding_completed: onboardingCompleted }],
  });
  return { ...(await sessionContext(browser, cloud, email)), email, password };
}

/** A GET of the service's API from inside the page (its cookies): {status, body}. */
export async function apiGet(page, cloud, path) {
  return page.evaluate(
    async ([url]) => {
      const res = await fetch(url, { credentials: "include" });
      return { status: res.status, body: await res.json().catch(() => null) };
    },
    [`${cloud}/api/v1${path}`],
  );
}
