// Registration, sign-in and a reload against the development cloud service, inside a page that
// sees the stand-in native runtime (platform "linux").
import assert from "node:assert/strict";
import { newLoopbackContext, interfaceStarted } from "./browser.mjs";
import { nativeStandInScript } from "./nativeStandIn.mjs";
import { scaled } from "../timeScale.mjs";

async function openContext(browser) {
  const context = await newLoopbackContext(browser);
  await context.addInitScript(nativeStandInScript());
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  const apiRequests = [];
  page.on("request", (req) => {
    if (req.url().includes("/api/v1/")) apiRequests.push(req);
  });
  return { context, page, errors, apiRequests };
}

// Opens an address once the page that is there has finished moving: the onboarding page a new
// account lands on may still replace its own address, which aborts a navigation started meanwhile.
async function openWhenSettled(page, url) {
  await page.waitForFunction(() => document.documentElement.dataset.norvantaStarted === "1");
  for (let attempt = 0; ; attempt++) {
    try {
      await page.goto(url);
      return;
    } catch (e) {
      if (attempt >= 2 || !String(e).includes("ERR_ABORTED")) throw e;
      await page.waitForLoadState("load");
    }
  }
}

async function expectTodayShown(page) {
  await page.waitForURL((url) => url.pathname === "/today");
  await page
    .getByTestId("page-title")
    .filter({ hasText: "Today" })
    .waitFor({ timeout: scaled(15000) });
}

export const tests = [
  {
    name: "register, sign in, reload and stay signed in",
    needsCloud: true,
    async run({ browser, site }) {
      const { context, page, errors, apiRequests } = await openContext(browser);
      const email = `e2e-${Date.now()}-${Math.floor(Math.random() * 1e6)}@example.test`;
      const password = "calm-pace-42";
      try {
        await page.goto(`${site}/register/`);
        await interfaceStarted(page);
        assert.equal(await page.locator("html").getAttribute("data-platform"), "linux");
        await page.locator("#register-name").fill("E2E Person");
        await page.locator("#register-email").fill(email);
        await page.locator("#register-password").fill(password);
        await page.locator("#register-confirm").fill(password);
        await page.getByTestId("register-submit").click();
        // A new account starts with onboarding.
        await page.waitForURL((url) => url.pathname === "/onboarding");
        await openWhenSettled(page, `${site}/today/`);
        await expectTodayShown(page);

        // A fresh browser session: no cookies, so the sign-in form is the way back in.
        await context.clearCookies();
        await openWhenSettled(page, `${site}/today/`);
        await page.waitForURL((url) => url.pathname === "/login");
        await page.locator("#login-email").fill(email);
        await page.locator("#login-password").fill(password);
        await page.getByTestId("login-submit").click();
        await page.waitForURL((url) => url.pathname === "/onboarding");
        await openWhenSettled(page, `${site}/today/`);
        await expectTodayShown(page);

        await page.reload();
        await expectTodayShown(page);
        assert.equal(new URL(page.url()).pathname, "/today");

        // The navigation bars switch at 48rem.
        await page.setViewportSize({ width: 767, height: 800 });
        assert.equal(await page.getByTestId("mobile-bottom-nav").isVisible(), true);
        assert.equal(await page.getByTestId("desktop-sidebar").isVisible(), false);
        await page.setViewportSize({ width: 768, height: 800 });
        assert.equal(await page.getByTestId("mobile-bottom-nav").isVisible(), false);
        assert.equal(await page.getByTestId("desktop-sidebar").isVisible(), true);

        // A dynamic route shows its page for any id (the server answers the root page).
        await page.goto(`${site}/task/real-id-123?from=today`);
        await page
          .getByTestId("page-title")
          .filter({ hasText: "Task" })
          .waitFor({ timeout: scaled(15000) });

        // Requests went through the native HTTP module with the desktop platform and locale headers.
        const calls = await page.evaluate(() => window.__NORVANTA_TEST_CALLS__);
        assert.ok(
          calls.some((c) => c.cmd === "plugin:http|fetch"),
          "native fetch used",
        );
        assert.ok(
          calls.some((c) => c.cmd === "set_shell_locale" && c.args.locale === "en-US"),
          "shell locale synced",
        );
        const me = apiRequests.find((r) => r.url().endsWith("/api/v1/auth/me"));
        assert.ok(me, "session probe sent");
        const headers = me.headers();
        assert.equal(headers["x-norvanta-client-platform"], "desktop");
        assert.equal(headers["x-zolmet-ui-locale"], "en-US");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "a wrong password keeps the visitor on the sign-in page",
    needsCloud: true,
    async run({ browser, site }) {
      const { context, page } = await openContext(browser);
      try {
        await page.goto(`${site}/login/`);
        await interfaceStarted(page);
        await page.locator("#login-email").fill(`nobody-${Date.now()}@example.test`);
        await page.locator("#login-password").fill("wrong-password-1");
        await page.getByTestId("login-submit").click();
        await page.locator("[data-variant=destructive]").waitFor({ timeout: scaled(15000) });
        assert.equal(new URL(page.url()).pathname, "/login");
      } finally {
        await context.close();
      }
    },
  },
];
