// Onboarding against the development cloud service: the survey, the demo and the way to Today.
import assert from "node:assert/strict";
import { apiGet, signedInContext } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

export const tests = [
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
        await page.getByTestId("milestone-count").waitFor({ timeout: scaled(10000) });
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

        // Completed: the page itself sends the person on (while it loads: the navigation is not waited for).
        await page.goto(`${site}/onboarding/`, { waitUntil: "commit" });
        await page.waitForURL((url) => url.pathname === "/today");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
];
