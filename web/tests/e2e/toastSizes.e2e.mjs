// Toasts bounded by the window: over every modal dialog of the overlay registry (opened as
// layerWalk.mjs does), at 390x500, 640x400 and 1280x800, a reminder of 480 characters (within the
// service's limit) and one of 10,000 shows within the window, no taller than half of it, with its
// close button and its action inside it and the window; the dialog keeps its height (or half the
// window, when it was taller). And a burst over a dialog with room for one: the older reminders
// wait out of sight and keep all their time, showing once the newest is closed; one closed by the
// pointer leaves the focus where it was in the dialog.
import assert from "node:assert/strict";
import { notifyUntilShown, openSignedIn } from "./signIn.mjs";
import { fill, openOverlay, routeParameters, seedOverlayPerson, visit, visitsAt } from "./layerWalk.mjs";
import { appearsWithin } from "./browser.mjs";
import { scaled } from "../timeScale.mjs";

const SIZES = [
  { width: 390, height: 500 },
  { width: 640, height: 400 },
  { width: 1280, height: 800 },
];

const words = (n) => "Water the plants on the balcony and the kitchen window sill. ".repeat(n).slice(0, n);
// 480 characters of words, and 10,000 with a run of letters no line can break.
const TEXTS = { 480: words(480), 10000: words(5000) + "x".repeat(5000) };

// How long an achievement's toast shows.
const TOAST_MS = 10000;

// An achievement the service announces: every signed-in page shows it as a toast with an action.
function announcement(title, message) {
  return {
    type: "achievement_unlocked",
    title: "Achievement unlocked",
    message: `${title}: ${message}`,
    payload: { achievement: { id: title.replace(/\W+/g, "-"), title, icon: "\u2b50", type: "tasks" } },
  };
}

async function sendReminder(page, cloud, person, title, message) {
  const open = page.locator("[data-testid=toast-area] > li[data-state=open]").filter({ hasText: title });
  await notifyUntilShown(page, cloud, person.email, announcement(title, message), async (ms) => {
    // Shown, or held out of sight (open, with no box).
    if (await appearsWithin(open.first(), ms)) return true;
    return (await open.count()) > 0;
  });
  return open.first();
}

async function closeAllToasts(page) {
  await page.evaluate(() => {
    for (const b of document.querySelectorAll("[data-testid=toast-area] [data-testid=toast-close]")) b.click();
  });
  await page.waitForFunction(() => !document.querySelector("[data-testid=toast-area] > li[data-state=open]"));
}

/** What is wrong with the open toast `title` and the dialog beneath, given the dialog's height before. */
function sizeProblems(page, title, dialogBefore) {
  return page.evaluate(
    ([title, before]) => {
      const problems = [];
      const li = [...document.querySelectorAll("[data-testid=toast-area] > li[data-state=open]")].find((el) =>
        el.textContent.includes(title),
      );
      const dialog = document.querySelector("[data-top-overlay]");
      const h = innerHeight;
      const after = dialog ? dialog.getBoundingClientRect().height : 0;
      if (dialog && after + 1 < Math.min(before, h / 2))
        problems.push(`the dialog shrank from ${Math.round(before)} to ${Math.round(after)} px`);
      if (!li || li.getClientRects().length === 0) return problems;
      const r = li.getBoundingClientRect();
      if (r.top < -1 || r.bottom > h + 1 || r.left < -1 || r.right > innerWidth + 1)
        problems.push(`the toast lies outside the window (${Math.round(r.top)}..${Math.round(r.bottom)} of ${h})`);
      if (r.height > h / 2 + 1) problems.push(`the toast is ${Math.round(r.height)} px tall in a ${h} px window`);
      for (const b of li.querySelectorAll("button")) {
        const c = b.getBoundingClientRect();
        const name = b.getAttribute("aria-label") || b.textContent.trim();
        if (c.top < r.top - 1 || c.bottom > r.bottom + 1 || c.top < 0 || c.bottom > h + 1)
          problems.push(`its control ${name} lies outside it or the window`);
        const hit = document.elementFromPoint(c.left + c.width / 2, c.top + c.height / 2);
        if (!hit || !b.contains(hit)) problems.push(`its control ${name} is covered`);
      }
      return problems;
    },
    [title, dialogBefore],
  );
}

export const apart = true;

export const tests = [
  ...SIZES.map((viewport) => ({
    name: `toasts of 480 and 10,000 characters over every modal dialog at ${viewport.width}x${viewport.height}: within the window, controls inside, the dialog keeps its room`,
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedOverlayPerson(cloud, { tag: "toast-sizes" });
      const { context, page } = await openSignedIn(browser, site, person, {
        viewport,
        initScripts: [
          () => {
            Document.prototype.hasFocus = () => true;
          },
        ],
      });
      const problems = [];
      let dialogs = 0;
      let sent = 0;
      try {
        const params = await routeParameters(page, cloud, person);
        for (const { id, route } of visitsAt(viewport.width)) {
          const address = fill(route, params);
          await visit(page, site, address);
          let content;
          try {
            content = await openOverlay(page, id, { cloud, person });
          } catch (err) {
            problems.push(`${id} on ${address}: ${String(err?.message ?? err).split("\n")[0]}`);
            continue;
          }
          if ((await content.getAttribute("data-layer")) !== "dialog") continue;
          dialogs++;
          await content.evaluate((el) => {
            for (const o of document.querySelectorAll("[data-top-overlay]")) o.removeAttribute("data-top-overlay");
            el.setAttribute("data-top-overlay", "");
          });
          await closeAllToasts(page);
          for (const [length, text] of Object.entries(TEXTS)) {
            const before = await content.evaluate((el) => el.getBoundingClientRect().height);
            const title = `Reminder ${++sent}`;
            await sendReminder(page, cloud, person, title, text);
            await page.waitForTimeout(scaled(600));
            for (const p of await sizeProblems(page, title, before))
              problems.push(`${id} on ${address}, ${length} characters: ${p}`);
            await closeAllToasts(page);
          }
        }
      } finally {
        await context.close();
      }
      assert.deepEqual(problems, []);
      assert.ok(dialogs >= 5, `only ${dialogs} dialogs`);
    },
  })),
  {
    name: "a burst over the assistant at 390x500: the older reminders wait out of sight with all their time",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedOverlayPerson(cloud, { tag: "toast-burst" });
      const { context, page } = await openSignedIn(browser, site, person, {
        viewport: { width: 390, height: 500 },
        initScripts: [
          () => {
            Document.prototype.hasFocus = () => true;
          },
        ],
      });
      try {
        await visit(page, site, "/today");
        await openOverlay(page, "assistant", { cloud, person });
        await closeAllToasts(page);
        const titles = ["Burst one", "Burst two", "Burst three"];
        for (const title of titles) await sendReminder(page, cloud, person, title, TEXTS[480]);
        const state = () =>
          page.evaluate(() =>
            [...document.querySelectorAll("[data-testid=toast-area] > li[data-state=open]")].map((li) => ({
              title: /Burst \w+/.exec(li.textContent)?.[0],
              shown: li.getClientRects().length > 0,
            })),
          );
        await page.waitForTimeout(scaled(800));
        const first = await state();
        const held = first.filter((t) => !t.shown).map((t) => t.title);
        assert.ok(held.length >= 1, `none held: ${JSON.stringify(first)}`);
        // Longer than a reminder's time: the shown one closes by itself, the held ones still wait
        // or show now with their time ahead.
        await page.waitForTimeout(TOAST_MS + scaled(2000));
        const later = await state();
        for (const title of held)
          assert.ok(
            later.some((t) => t.title === title),
            `${title} closed unseen: ${JSON.stringify(later)}`,
          );
        // A toast closed by the pointer leaves the focus where it was, in the assistant.
        await page.getByTestId("chat-input").focus();
        await page
          .locator("[data-testid=toast-area] > li[data-state=open]:visible [data-testid=toast-close]")
          .first()
          .click();
        await page.waitForTimeout(scaled(300));
        assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-testid")), "chat-input");
      } finally {
        await context.close();
      }
    },
  },
];
