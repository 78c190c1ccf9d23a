// "Load more" in each paged bucket of /tasks (completed, archived), pressed with the page scrolled
// to it, by the pointer and by the keyboard, and when the load fails: the page stays where it was,
// and the focus stays on the button, or goes to the first row it brought once the bucket is whole.
import assert from "node:assert/strict";
import { control, openSignedIn, seedUser } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

const tasks = (status, n) =>
  Array.from({ length: n }, (_, i) => ({ title: `${status} errand ${String(i + 1).padStart(3, "0")}`, status }));

/** Where the page is scrolled, what holds the focus, and the bucket's rows. */
function state(page, bucket) {
  return page.evaluate((bucket) => {
    const more = document.querySelector(`[data-testid=tasks-more-${bucket}]`);
    const active = document.activeElement;
    return {
      scroll: Math.round(document.scrollingElement.scrollTop),
      focus:
        active === more
          ? "button"
          : (active?.closest("[data-testid=timeline-row]")?.getAttribute("data-task-id") ??
            `${active?.tagName} ${(active?.textContent ?? "").trim().slice(0, 30)}`),
      more: Boolean(more),
      busy: more?.getAttribute("aria-disabled") === "true",
    };
  }, bucket);
}

/** Opens `/tasks` with the bucket's section open and its "Load more" in the middle of the window. */
async function atLoadMore(page, site, bucket, label) {
  await page.goto(`${site}/tasks/`);
  await page.getByRole("button", { name: new RegExp(`^${label} \\(\\d+\\)`) }).click();
  const more = page.getByTestId(`tasks-more-${bucket}`);
  await more.waitFor();
  await more.evaluate((el) => el.scrollIntoView({ block: "center" }));
  await page.waitForTimeout(scaled(300));
  return more;
}

const rowIds = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("[data-testid=timeline-row]")].map((r) => r.getAttribute("data-task-id")),
  );

export const tests = [
  {
    name: "Load more in the completed and archived buckets keeps the page where it was and the focus on the button or the first new row",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, {
        tag: "load-more",
        tasks: [...tasks("completed", 120), ...tasks("archived", 60)],
      });
      const { context, page, errors } = await openSignedIn(browser, site, person, {
        viewport: { width: 1280, height: 800 },
      });
      const problems = [];
      try {
        for (const [bucket, label] of [
          ["completed", "Completed"],
          ["archived", "Archived"],
        ]) {
          for (const how of ["pointer", "keyboard", "failure", "keyboard to the end"]) {
            const more = await atLoadMore(page, site, bucket, label);
            // To the end: the pages before the last one first.
            if (how === "keyboard to the end")
              while (
                await page.evaluate((bucket) => {
                  const p = document.querySelector(`[data-testid=tasks-more-${bucket}]`)?.previousElementSibling;
                  const m = /(\d+)\D+(\d+)/.exec(p?.textContent ?? "");
                  return Boolean(m) && Number(m[2]) - Number(m[1]) > 50;
                }, bucket)
              ) {
                const rows = (await rowIds(page)).length;
                await more.click();
                await page.waitForFunction(
                  (n) => document.querySelectorAll("[data-testid=timeline-row]").length > n,
                  rows,
                );
                await more.evaluate((el) => el.scrollIntoView({ block: "center" }));
                await page.waitForTimeout(scaled(300));
              }
            const before = await state(page, bucket);
            const rowsBefore = new Set(await rowIds(page));
            if (how === "failure")
              await control(cloud, "POST", "/fail-next", { method: "GET", path: "/tasks", status: 503 });
            if (how.startsWith("keyboard")) {
              await more.focus();
              await page.keyboard.press("Enter");
            } else await more.click();
            // Loaded (or failed): the button no longer waits.
            await page.waitForFunction(
              (bucket) =>
                document.querySelector(`[data-testid=tasks-more-${bucket}]`)?.getAttribute("aria-disabled") !==
                  "true" && !document.querySelector(`[data-testid=tasks-more-${bucket}]`)?.disabled,
              bucket,
              { timeout: scaled(15000) },
            );
            await page.waitForTimeout(scaled(500));
            const after = await state(page, bucket);
            const where = `${bucket} by ${how}`;
            if (Math.abs(after.scroll - before.scroll) > 2)
              problems.push(`${where}: the page moved from ${before.scroll} to ${after.scroll}`);
            const fresh = (await rowIds(page)).filter((id) => !rowsBefore.has(id));
            if (how === "failure") {
              if (fresh.length) problems.push(`${where}: ${fresh.length} rows came`);
              if (after.focus !== "button") problems.push(`${where}: the focus is on ${after.focus}`);
            } else if (after.more) {
              if (!fresh.length) problems.push(`${where}: no rows came`);
              if (after.focus !== "button") problems.push(`${where}: the focus is on ${after.focus}, not the button`);
            } else if (after.focus !== fresh[0])
              problems.push(`${where}: the focus is on ${after.focus}, not the first new row ${fresh[0]}`);
          }
        }
        assert.deepEqual(problems, []);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
];
