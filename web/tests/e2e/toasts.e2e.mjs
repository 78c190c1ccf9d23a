// The toast area against the page beneath it: where it lies at each width, and the task list's
// "Load more" staying usable while its failure toast shows.
import assert from "node:assert/strict";
import { control, openSignedIn, seedUser } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

const box = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/** A person with 60 completed tasks, so the completed section of "/tasks" has a "Load more". */
async function personWithCompletedTasks(cloud) {
  const tasks = Array.from({ length: 60 }, (_, i) => ({ title: `Finished errand ${i + 1}`, status: "completed" }));
  return seedUser(cloud, { tag: "e2e-toasts", tasks });
}

/**
 * On "/tasks" (loaded again, at the page's size as it is now) with the completed section open at
 * the page's foot, its load fails once: the toast shows. A test's sizes share one signed-in page: a
 * context of its own for each would cost most of the test's processor time.
 */
async function failLoadMore(page, site, cloud) {
  await page.goto(`${site}/tasks/`);
  await page.getByRole("button", { name: /Completed \(60\)/ }).click();
  const more = page.getByTestId("tasks-more-completed");
  await more.waitFor();
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await control(cloud, "POST", "/fail-next", { method: "GET", path: "/tasks", status: 503 });
  await more.click();
  const shown = page.locator("[data-testid=toast-area] > li").first();
  await shown.waitFor();
  return { more, shown };
}

export const tests = [
  {
    name: "the toast area: along the top below 640 px, 420 px in the bottom right from 640, above the bottom bar below 768",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await personWithCompletedTasks(cloud);
      const { context, page } = await openSignedIn(browser, site, person);
      try {
        for (const width of [390, 640, 700, 767, 768, 1280]) {
          await page.setViewportSize({ width, height: 800 });
          const { shown } = await failLoadMore(page, site, cloud);
          const area = await box(page.getByTestId("toast-area"));
          const toastBox = await box(shown);
          if (width < 640) {
            assert.ok(toastBox.top >= 0 && toastBox.top <= 16, `${width}: along the top (${toastBox.top})`);
            assert.equal(area.width, width, `${width}: full width`);
          } else {
            assert.equal(area.width, 420, `${width}: 420 px wide`);
            assert.equal(area.right, width, `${width}: at the right edge`);
            assert.ok(toastBox.bottom > 800 / 2, `${width}: in the lower half`);
          }
          const bar = page.getByTestId("mobile-bottom-nav");
          if (width < 768) {
            const barBox = await box(bar);
            assert.ok(toastBox.bottom <= barBox.top, `${width}: the toast ends above the bottom bar`);
          }
        }
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "a failed Load more can be retried while its toast shows",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await personWithCompletedTasks(cloud);
      const { context, page } = await openSignedIn(browser, site, person);
      try {
        for (const viewport of [
          { width: 1280, height: 800 },
          { width: 700, height: 800 },
          { width: 768, height: 700 },
        ]) {
          await page.setViewportSize(viewport);
          const { more, shown } = await failLoadMore(page, site, cloud);
          await page.waitForTimeout(300);
          assert.ok(!overlap(await box(more), await box(shown)), `${viewport.width}: the toast covers Load more`);
          // The retry goes through (a covered button would time out here).
          await more.click({ timeout: scaled(3000) });
          await page.getByTestId("tasks-more-completed").waitFor({ state: "detached", timeout: scaled(15000) });
        }
      } finally {
        await context.close();
      }
    },
  },
];
