// Onboarding, settings, crisis support and account deletion against the development cloud service.
import assert from "node:assert/strict";
import { newLoopbackContext } from "./browser.mjs";
import { PASSWORD, control, sessionContext, uniqueEmail } from "./signIn.mjs";

/** A browser context signed in as a new account. */
async function signedInContext(browser, cloud, { onboardingCompleted = true, tag = "p7" } = {}) {
  const email = uniqueEmail(`e2e-${tag}`);
  const password = PASSWORD;
  await control(cloud, "POST", "/seed", {
    users: [{ email, password, display_name: "Pat Page", onboarding_completed: onboardingCompleted }],
  });
  return { ...(await sessionContext(browser, cloud, email)), email, password };
}

async function apiGet(page, cloud, path) {
  return page.evaluate(
    async ([url]) => {
      const res = await fetch(url, { credentials: "include" });
      return { status: res.status, body: await res.json().catch(() => null) };
    },
    [`${cloud}/api/v1${path}`],
  );
}

export const tests = [
  {
    name: "the crisis page works signed out, and shows its own resources when the service fails",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const context = await newLoopbackContext(browser);
      const page = await context.newPage();
      try {
        await page.goto(`${site}/crisis/`);
        await page.getByTestId("crisis-hotline").first().waitFor();
        assert.match(new URL(page.url()).pathname, /^\/crisis\/?$/);
        // The service's own resources (its disclaimer differs from the page's fallback).
        assert.match(
          await page.getByTestId("crisis-disclaimer").textContent(),
          /^These resources do not replace professional help/,
        );
        const logged = page.waitForRequest(
          (r) => r.url().includes("/api/v1/crisis/log?resource_clicked=self_help") && r.method() === "POST",
        );
        await page.getByTestId("crisis-tip").first().click();
        await logged;

        await control(cloud, "POST", "/fail-next", { method: "GET", path: "/crisis", status: 503 });
        await page.reload();
        await page.getByText("全国心理援助热线 (400-161-9995)").waitFor();
        assert.equal(await page.getByText("生命热线 (400-821-1215)").count(), 1);
        assert.equal(await page.getByTestId("crisis-institution").count(), 1);
        assert.equal(await page.getByTestId("crisis-tip").count(), 2);
        assert.match(await page.getByTestId("crisis-disclaimer").textContent(), /^本应用仅作为自我管理工具/);
        assert.match(new URL(page.url()).pathname, /^\/crisis\/?$/);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "a new account answers the survey, tries the demo and lands on Today with onboarding completed",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, errors } = await signedInContext(browser, cloud, {
        onboardingCompleted: false,
        tag: "onb",
      });
      try {
        await page.goto(`${site}/onboarding/`);
        await page.getByTestId("onboarding-start").click();
        const answers = [3, 2, 1, 0, 2];
        const labels = ["Never", "Sometimes", "Often", "Always"];
        for (const [i, value] of answers.entries()) {
          await page.locator(`[data-testid="onboarding"][data-step="${i + 2}"]`).waitFor();
          await page.getByRole("button", { name: labels[value], exact: true }).click();
        }
        await page.getByTestId("demo-input").fill("write the weekly report");
        await page.getByTestId("demo-submit").click();
        await page.getByTestId("demo-skip").click();
        await page.getByTestId("demo-first-step").waitFor();
        assert.equal(await page.getByTestId("demo-error").count(), 0);
        await page.getByTestId("demo-enter-focus").click();
        await page.getByTestId("demo-stuck").click();
        await page.getByTestId("demo-stuck-back").click();
        await page.getByTestId("demo-done").click();
        await page.getByTestId("milestone-badge").waitFor();
        await page.getByTestId("milestone-count").waitFor({ timeout: 10000 });
        await page.getByTestId("demo-complete").click();
        await page.waitForURL((url) => url.pathname === "/today");

        const status = await apiGet(page, cloud, "/onboarding/status");
        assert.deepEqual(status.body, { onboarding_completed: true });
        const survey = await apiGet(page, cloud, "/onboarding/survey");
        assert.deepEqual(survey.body.answers, {
          q_start_difficulty: 3,
          q_next_step_unclear: 2,
          q_time_blindness: 1,
          q_easy_distraction: 0,
          q_forgetfulness: 2,
        });
        assert.equal(survey.body.completed_demo, true);
        assert.equal(await page.evaluate(() => localStorage.getItem("kelvra-app-web:onboarding:draft:v1")), null);

        // Completed: the page itself sends the person on.
        await page.goto(`${site}/onboarding/`);
        await page.waitForURL((url) => url.pathname === "/today");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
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
