// The settings page against the development cloud service: a failed change, a choice made by the
// keyboard while the last one is still saved, and deleting the account.
import assert from "node:assert/strict";
import { apiGet, control, signedInContext } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

const focusedTestId = (page) => page.evaluate(() => document.activeElement?.getAttribute("data-testid"));

export const tests = [
  {
    name: "a settings change that fails keeps the stored value",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, errors } = await signedInContext(browser, cloud, { tag: "set" });
      try {
        await page.goto(`${site}/settings/`);
        const sw = page.getByTestId("sound-milestone-switch");
        await sw.waitFor();
        const before = await sw.getAttribute("aria-checked");
        await control(cloud, "POST", "/fail-next", { method: "PATCH", path: "/settings/preferences", status: 500 });
        await sw.click();
        await page.getByText("Couldn't save that change", { exact: true }).waitFor();
        assert.equal(await sw.getAttribute("aria-checked"), before);
        assert.equal(await sw.isEnabled(), true);
        await page.reload();
        await sw.waitFor();
        assert.equal(await sw.getAttribute("aria-checked"), before);

        // A change that goes through is stored.
        await sw.click();
        await page.waitForFunction(
          ([testId, value]) =>
            document.querySelector(`[data-testid="${testId}"]`)?.getAttribute("aria-checked") === value,
          ["sound-milestone-switch", before === "true" ? "false" : "true"],
        );
        const prefs = await apiGet(page, cloud, "/settings/preferences");
        assert.equal(String(prefs.body.sound_milestone_enabled), before === "true" ? "false" : "true");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "by the keyboard while a save is slow: a switch keeps the focus, a second choice of a radio group is kept",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, errors } = await signedInContext(browser, cloud, { tag: "set-keys" });
      const slow = { method: "PATCH", path: "/settings/preferences", delay_ms: scaled(2500) };
      try {
        await page.goto(`${site}/settings/`);
        const sw = page.getByTestId("notification-switch");
        await sw.waitFor();
        const before = await sw.getAttribute("aria-checked");
        await control(cloud, "POST", "/slow-next", slow);
        await sw.focus();
        await page.keyboard.press("Space");
        await page.waitForFunction(
          () => document.querySelector("[data-testid=notification-switch]")?.getAttribute("aria-disabled") === "true",
        );
        assert.equal(await focusedTestId(page), "notification-switch");
        await page.waitForFunction(
          () => document.querySelector("[data-testid=notification-switch]")?.getAttribute("aria-disabled") !== "true",
          null,
          { timeout: scaled(15000) },
        );
        assert.equal(await focusedTestId(page), "notification-switch");
        assert.notEqual(await sw.getAttribute("aria-checked"), before);

        // Two arrow presses, the second while the first choice is saved: both count.
        const group = page.getByRole("radiogroup", { name: "Time estimates" });
        const start = await group.locator("[aria-checked=true]").getAttribute("data-testid");
        await control(cloud, "POST", "/slow-next", slow);
        await group.locator("[aria-checked=true]").focus();
        await page.keyboard.press("ArrowRight");
        await page.waitForFunction(() => document.querySelector("[role=radiogroup][aria-busy=true]"));
        await page.keyboard.press("ArrowRight");
        await page.waitForFunction(
          () =>
            !document.querySelector("[role=radiogroup][aria-busy=true]") && !document.querySelector("[aria-busy=true]"),
          null,
          { timeout: scaled(20000) },
        );
        await page.waitForTimeout(scaled(1500));
        const values = ["conservative", "normal", "aggressive"];
        const want = values[(values.indexOf(start.replace("time-estimation-", "")) + 2) % 3];
        await page.waitForFunction(
          (want) =>
            document.querySelector(`[data-testid=time-estimation-${want}]`)?.getAttribute("aria-checked") === "true",
          want,
          { timeout: scaled(15000) },
        );
        const prefs = await apiGet(page, cloud, "/settings/preferences");
        assert.equal(prefs.body.time_estimation_preference, want);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "deleting the account needs the keyword and ends on the sign-in page",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, email, password } = await signedInContext(browser, cloud, { tag: "del" });
      try {
        await page.goto(`${site}/settings/`);
        await page.getByTestId("delete-account-trigger").click();
        const confirm = page.getByTestId("delete-account-confirm");
        await page.getByTestId("delete-account-input").fill("delet");
        assert.equal(await confirm.isEnabled(), false);
        await page.getByTestId("delete-account-input").fill("  DELETE ");
        assert.equal(await confirm.isEnabled(), true);
        await confirm.click();
        await page.waitForURL((url) => url.pathname === "/login");
        assert.equal((await apiGet(page, cloud, "/auth/me")).status, 401);
        const again = await page.evaluate(
          async ([url, body]) => {
            const csrf = document.cookie.match(/zolmet_csrf=([^;]+)/)?.[1] ?? "";
            const res = await fetch(url, {
              method: "POST",
              credentials: "include",
              headers: { "Content-Type": "application/json", "X-CSRF-Token": decodeURIComponent(csrf) },
              body: JSON.stringify(body),
            });
            return res.status;
          },
          [`${cloud}/api/v1/auth/login`, { identifier: email, password }],
        );
        assert.equal(again, 401);
      } finally {
        await context.close();
      }
    },
  },
];
