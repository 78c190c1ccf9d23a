// Where the focus goes when the control that holds it goes away (taken off the page, disabled, or
// in an overlay that closed while its opener is disabled): never to the page's body, but to the
// next item, the list, the dialog. Mark all as read in the full notification list, a delete
// confirmed in the browser's own dialog, a failed organise (whose toast also keeps clear of the
// Organise button at phone sizes), a task completed from its row menu, and Today rows deleted one
// after another by the keyboard.
import assert from "node:assert/strict";
import { scaled } from "../timeScale.mjs";
import { control, laterToday, openSignedIn, seedUser } from "./signIn.mjs";
import { animationsDone } from "./settle.mjs";

const box = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/**
 * Where the focus is, once the page has had a moment (stretched with the machine's load) and then
 * its next turns (the page moves a lost focus a turn after the removal): "body", or what holds it.
 */
async function focusAfterAWhile(page) {
  await page.waitForTimeout(scaled(600));
  return page.evaluate(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const el = document.activeElement;
    if (!el || el === document.body) return { body: true };
    return {
      body: false,
      inDialog: Boolean(el.closest("[role=dialog]")),
      testId: el.getAttribute("data-testid") ?? el.closest("[data-testid]")?.getAttribute("data-testid") ?? "",
      text: (el.textContent ?? "").trim().slice(0, 60),
    };
  });
}

async function inboxPerson(cloud) {
  return seedUser(cloud, {
    tag: "focus-gone",
    inbox: [{ content: "Buy stamps" }, { content: "Book the train" }, { content: "Call Ana deadline friday" }],
  });
}

export const tests = [
  {
    name: "after Mark all as read the focus stays in the full list",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, {
        tag: "focus-gone",
        notifications: [
          { type: "message", title: "Welcome", message: "Start small." },
          { type: "message", title: "Hello again", message: "Keep going." },
        ],
      });
      const { context, page } = await openSignedIn(browser, site, person);
      try {
        await page.getByTestId("notification-bell").click();
        await page.getByTestId("notification-view-all").click();
        const modal = page.getByTestId("notification-list-modal");
        await modal.waitFor();
        await modal.getByRole("button", { name: "Mark all as read" }).focus();
        await page.keyboard.press("Enter");
        const at = await focusAfterAWhile(page);
        assert.ok(!at.body && at.inDialog, `the focus is at ${JSON.stringify(at)}`);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "after a delete confirmed in the browser's dialog the focus is on the next place, not the body",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await inboxPerson(cloud);
      const { context, page } = await openSignedIn(browser, site, person);
      page.on("dialog", (dialog) => void dialog.accept());
      try {
        await page.goto(`${site}/inbox/`);
        const card = page.getByTestId("inbox-card").filter({ hasText: "Book the train" });
        await card.getByTestId("inbox-card-open").click();
        const remove = page.getByTestId("inbox-detail-delete");
        await remove.focus();
        await page.keyboard.press("Enter");
        await card.waitFor({ state: "detached", timeout: scaled(15000) });
        const at = await focusAfterAWhile(page);
        assert.ok(!at.body, "the focus fell to the body");
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "a failed organise: the focus is not on the body and its toast leaves Organise free at phone sizes, a filter chosen while it waits or not",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await inboxPerson(cloud);
      // The sizes share one signed-in page, loaded again at each.
      const { context, page } = await openSignedIn(browser, site, person);
      try {
        for (const viewport of [
          { width: 390, height: 844 },
          { width: 390, height: 500 },
          { width: 1280, height: 800 },
        ]) {
          await page.setViewportSize(viewport);
          await page.goto(`${site}/inbox/`);
          await page
            .getByTestId("inbox-card")
            .first()
            .waitFor({ timeout: scaled(15000) });
          const organize = page.getByTestId("inbox-organize");
          await organize.click();
          // At the phone size, the failure comes late and a filter is chosen while Organise waits:
          // the toast is about Organise all the same.
          const late = viewport.width === 390;
          await control(cloud, "POST", "/fail-next", {
            method: "GET",
            path: "/inbox",
            status: 503,
            ...(late ? { delay_ms: scaled(1500) } : {}),
          });
          await page.getByTestId("inbox-organize-confirm").focus();
          await page.keyboard.press("Enter");
          if (late) await page.getByTestId("inbox-filter-idea").click();
          const shown = page.locator("[data-testid=toast-area] > li[data-state=open]").first();
          await shown.waitFor({ timeout: scaled(15000) });
          // Where the toast lies once it has come in, read before its own time (5 s, not stretched
          // with the load) runs out.
          await animationsDone(shown);
          const [organizeAt, toastAt] = [await box(organize), await box(shown)];
          const at = await focusAfterAWhile(page);
          assert.ok(!at.body, `${viewport.width}x${viewport.height}: the focus fell to the body`);
          assert.ok(!overlap(organizeAt, toastAt), `${viewport.width}x${viewport.height}: the toast covers Organise`);
          await organize.click({ timeout: scaled(3000) });
          await page.getByTestId("inbox-organize-confirm").waitFor();
        }
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "a task completed from its row menu: the focus goes on in the list",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, {
        tag: "focus-gone",
        tasks: [
          { title: "Water the plants", status: "active", scheduled_at: laterToday(1) },
          { title: "Call the dentist", status: "active", scheduled_at: laterToday(2) },
          { title: "Post the letter", status: "active", scheduled_at: laterToday(3) },
        ],
      });
      const { context, page } = await openSignedIn(browser, site, person);
      try {
        await page
          .getByTestId("row-menu-button")
          .first()
          .waitFor({ timeout: scaled(15000) });
        await page.getByTestId("row-menu-button").first().focus();
        await page.keyboard.press("Enter");
        await page.getByRole("menuitem", { name: "Complete" }).focus();
        await page.keyboard.press("Enter");
        const at = await focusAfterAWhile(page);
        assert.ok(!at.body, "the focus fell to the body");
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "Today rows deleted by the keyboard: the focus goes to the next row, else the previous, else the list's heading",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, {
        tag: "focus-delete",
        tasks: [
          { title: "Water the plants", status: "active", scheduled_at: laterToday(1) },
          { title: "Call the dentist", status: "active", scheduled_at: laterToday(2) },
          { title: "Post the letter", status: "active", scheduled_at: laterToday(3) },
        ],
      });
      const { context, page } = await openSignedIn(browser, site, person);
      const rowOf = (title) => page.getByTestId("timeline-row").filter({ hasText: title });
      const deleteByKeys = async (title) => {
        const row = rowOf(title);
        await row.getByTestId("row-menu-button").focus();
        await page.keyboard.press("Enter");
        await page.getByTestId("row-delete").focus();
        await page.keyboard.press("Enter");
        await page.getByTestId("row-delete-confirm").focus();
        await page.keyboard.press("Enter");
        await row.waitFor({ state: "detached", timeout: scaled(15000) });
        await page.waitForTimeout(scaled(600));
        return page.evaluate(() => {
          const el = document.activeElement;
          const row = el?.closest("[data-testid=timeline-row]");
          if (row) return `row ${row.textContent.match(/Water the plants|Call the dentist|Post the letter/)?.[0]}`;
          if (el?.matches("h1,h2,h3") && el.closest("[data-testid=timeline-section]")) return "the list's heading";
          return `${el?.tagName} ${el?.getAttribute("data-testid") ?? el?.getAttribute("aria-label") ?? ""}`;
        });
      };
      try {
        await rowOf("Post the letter").waitFor({ timeout: scaled(15000) });
        assert.equal(await deleteByKeys("Call the dentist"), "row Post the letter");
        assert.equal(await deleteByKeys("Post the letter"), "row Water the plants");
        assert.equal(await deleteByKeys("Water the plants"), "the list's heading");
      } finally {
        await context.close();
      }
    },
  },
];
