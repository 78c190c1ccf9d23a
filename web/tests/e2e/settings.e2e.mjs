// The settings page against the development cloud service: a failed change, and deleting the account.
import assert from "node:assert/strict";
import { apiGet, control, signedInContext } from "./signIn.mjs";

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
