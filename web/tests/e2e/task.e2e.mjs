// The task page against the development cloud service: breakdown, an edited step and a dragged order.
import assert from "node:assert/strict";
import { openSignedInInLanguage, seedUser } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

const go = (page, site, route) => page.goto(site + route, { waitUntil: "domcontentloaded" });
const textOf = (locator) => locator.evaluate((el) => (el instanceof HTMLInputElement ? el.value : el.textContent));

export const tests = [
  {
    name: "a task opened from the list is broken down, keeps an edited step and a dragged order",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, { tag: "pages", tasks: [{ title: "Plan the garden", status: "draft" }] });
      const { context, page, errors } = await openSignedInInLanguage(browser, site, person);
      try {
        await go(page, site, "/tasks");
        const row = page.getByTestId("timeline-row").filter({ hasText: "Plan the garden" });
        await row.waitFor({ timeout: scaled(15000) });
        await row.getByText("Plan the garden").click();
        await page.waitForURL((u) => u.pathname.startsWith("/task/") && u.searchParams.get("from") === "tasks", {
          timeout: scaled(15000),
        });
        await page.getByTestId("task-redecompose").click();
        await page
          .getByTestId("task-step")
          .first()
          .waitFor({ timeout: scaled(15000) });
        const first = page.getByTestId("task-step-title").first();
        await first.fill("Buy seeds");
        await first.press("Enter");
        const note = page.getByTestId("task-step-note").first();
        await note.fill("tomatoes and basil");
        await note.press("Enter");
        await page.waitForFunction(() => !document.querySelector('[data-testid="task-working"]'), null, {
          timeout: scaled(15000),
        });
        // Drag the last visible step above the first by its handle (a pointer drag starts after 8 px).
        const titles = async () => page.getByTestId("task-step-title").evaluateAll((els) => els.map((el) => el.value));
        const before = await titles();
        const from = await page.getByTestId("task-step-handle").last().boundingBox();
        const to = await page.getByTestId("task-step").first().boundingBox();
        await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
        await page.mouse.down();
        await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 - 10, { steps: 3 });
        await page.mouse.move(from.x + from.width / 2, to.y + 4, { steps: 12 });
        await page.mouse.up();
        const moved = [before.at(-1), ...before.slice(0, -1)];
        await page.waitForFunction(
          (want) =>
            JSON.stringify([...document.querySelectorAll('[data-testid="task-step-title"]')].map((el) => el.value)) ===
            want,
          JSON.stringify(moved),
          { timeout: scaled(15000) },
        );
        await page.waitForFunction(() => !document.querySelector('[data-testid="task-working"]'), null, {
          timeout: scaled(15000),
        });
        await page.reload({ waitUntil: "domcontentloaded" });
        await page
          .getByTestId("task-step")
          .first()
          .waitFor({ timeout: scaled(15000) });
        assert.deepEqual(await titles(), moved);
        assert.equal(await textOf(page.getByTestId("task-step-title").nth(1)), "Buy seeds");
        assert.equal(await textOf(page.getByTestId("task-step-note").nth(1)), "tomatoes and basil");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
];
