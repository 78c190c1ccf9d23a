// Debian's chromium in its headless shell form (the chromium-headless-shell package, built from the
// same source as the browser) driven by playwright-core; no downloaded browser. The full browser's
// own headless mode runs the whole browser behind the pages: the same write-control case took twice
// the processor time (42 s against 22). Where only the full browser is installed, it is used.
// Every request that leaves the loopback interface is refused so the tests never touch the network:
// the browser is given a proxy that nothing answers (127.0.0.1:9), and the loopback addresses go
// around it. Chromium resolves no outside name itself then either. Intercepting each request in the
// test instead (a route) would turn off the browser's cache and take every request through this
// process: a page load then costs about twice the processor time, the scripts fetched and compiled
// anew each time.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { scaled } from "../timeScale.mjs";

export const CHROMIUM_PATH =
  process.env.NORVANTA_CHROMIUM ??
  ["/usr/bin/chromium-headless-shell", "/usr/bin/chromium"].find((file) => fs.existsSync(file)) ??
  "/usr/bin/chromium";

const LOOPBACK_ONLY = ["--proxy-server=http://127.0.0.1:9", "--proxy-bypass-list=127.0.0.1;localhost;[::1]"];

// The browsers launched here: the only ones a loopback context is made in.
const loopbackOnly = new WeakSet();

/** Chromium kept to the loopback interface; `args` are further switches (a fake camera, say). */
export async function launchBrowser(args = []) {
  const browser = await chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--no-first-run",
      ...LOOPBACK_ONLY,
      ...args,
    ],
  });
  loopbackOnly.add(browser);
  return browser;
}

export async function newLoopbackContext(browser, options = {}) {
  if (!loopbackOnly.has(browser)) throw new Error("a loopback context needs a browser from launchBrowser()");
  if (options.proxy) throw new Error("a loopback context takes no proxy of its own");
  const context = await browser.newContext(options);
  // Playwright's own 30 s for a wait or a navigation with no limit of its own, stretched with the load.
  context.setDefaultTimeout(scaled(30_000));
  return context;
}

/** True once `locator` shows within `ms` (stretched with the machine's load), false when it did not. */
export function appearsWithin(locator, ms) {
  return locator
    .waitFor({ state: "visible", timeout: scaled(ms) })
    .then(() => true)
    .catch(() => false);
}

const here = path.dirname(fileURLToPath(import.meta.url));

// A page script file of this folder that the in-window tests share, which holds one expression (its
// closing semicolon dropped), ready to be called or evaluated.
function pageScript(name) {
  return fs.readFileSync(path.join(here, name), "utf8").replace(/[\s;]+$/, "");
}

// The page script that tells whether React has shown every update it holds, and the pass rule of
// every axe-core scan.
const REACT_IDLE = pageScript("reactIdle.js");
const AXE_FINDINGS = pageScript("axeFindings.js");
const UNFENCED_OVERLAYS = pageScript("unfencedOverlays.js");

/**
 * Goes to `route` inside the running page as a link inside the app does (through the router's own
 * history, no new document), and resolves once the router shows the new page: until its code has
 * come, the old page stays on screen with its controls.
 */
export async function goInside(page, route) {
  await page.evaluate((to) => {
    history.pushState(null, "", to);
    dispatchEvent(new PopStateEvent("popstate", { state: null }));
  }, route);
  await reactSettled(page);
}

// Resolves once React has shown every update it holds: a press that redraws a part of the page (in
// a transition, or in another place) has then drawn it and moved the focus where it goes.
export async function reactSettled(page) {
  await page.waitForFunction(REACT_IDLE, null, { timeout: scaled(30000) });
}

// Resolves once the page's interface has started (hydrated and handling its forms): a form filled
// and submitted before that posts natively instead.
export async function interfaceStarted(page) {
  await page.waitForFunction(() => document.documentElement.dataset.norvantaStarted === "1");
}

// The folder named by NORVANTA_SCREENSHOTS (created), or null when no pictures are asked for.
export function screenshotFolder() {
  const dir = process.env.NORVANTA_SCREENSHOTS;
  if (!dir) return null;
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// The serious and critical axe-core violations of the page as it is, one "rule: element" each, by
// the pass rule the in-window tests use as well (axeFindings.js): an empty list passes.
export async function axeFindings(page) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) {
    await page.addScriptTag({ path: path.join(here, "../../node_modules/axe-core/axe.min.js") });
  }
  return page.evaluate(`(${AXE_FINDINGS}\n)(window.axe)`);
}

// The overlays on the page, or seen on it since the last call, that do not carry the layer's mark,
// by the rule the in-window tests use as well (unfencedOverlays.js): an empty list passes. The
// first call on a document starts watching it.
export async function unfencedOverlays(page) {
  return page.evaluate(`(${UNFENCED_OVERLAYS}\n)()`);
}
