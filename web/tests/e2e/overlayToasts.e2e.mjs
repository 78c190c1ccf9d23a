// Toasts over every overlay of the overlay registry (components/layer/overlays.json), on each
// route where it opens, opened as layerWalk.mjs does (from its trigger, after the event that brings
// it about where one does). With it open, 1, 3 and 6 toasts arrive (achievements the service
// announces, which every signed-in page shows, each with an action): no toast lies over a control
// of the overlay (the overlay makes room, or the older toasts wait out of sight, all of them beside
// a menu or pop-over with no room for one), the overlay stays
// within the window, the toasts shown stand in the order they came, and F8 then Tab reaches a
// toast's action with the overlay still open; F8 again goes back into it. One test for each of
// 1280x800, 700x800, 390x844, 390x500 and device scale 2.
import assert from "node:assert/strict";
import { notifyUntilShown, openSignedIn } from "./signIn.mjs";
import {
  fill,
  openOverlay,
  placementProblems,
  routeParameters,
  seedOverlayPerson,
  visit,
  visitsAt,
} from "./layerWalk.mjs";
import { appearsWithin } from "./browser.mjs";

const SIZES = [
  { viewport: { width: 1280, height: 800 } },
  { viewport: { width: 700, height: 800 } },
  { viewport: { width: 390, height: 844 } },
  { viewport: { width: 390, height: 500 } },
  { viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 },
];

/** Marks the open overlay `id` data-top-overlay, the one whose controls are looked at. */
function markTopOverlay(page, id) {
  return page.evaluate((id) => {
    for (const el of document.querySelectorAll("[data-top-overlay]")) el.removeAttribute("data-top-overlay");
    document.querySelector(`[data-layer-id="${id}"]`)?.setAttribute("data-top-overlay", "");
  }, id);
}

/** The controls of the top overlay whose centre lies under a toast, by their names. */
async function coveredControls(page) {
  return page.evaluate(() => {
    const top = document.querySelector("[data-top-overlay]");
    const area = document.querySelector("[data-testid=toast-area]");
    if (!top || !area) return [];
    const covered = [];
    const interactive =
      "a[href], button, input:not([type=hidden]), select, textarea, [tabindex]:not([tabindex='-1']), [role=menuitem], [role=menuitemradio], [role=option], [role=tab], [role=radio], [role=switch]";
    for (const el of top.querySelectorAll(interactive)) {
      // The part that shows: clipped by the window and by each scrolling box around it.
      const r = el.getBoundingClientRect();
      let box = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
        const s = getComputedStyle(p);
        if (s.overflowX === "visible" && s.overflowY === "visible") continue;
        const c = p.getBoundingClientRect();
        box = {
          left: Math.max(box.left, c.left),
          top: Math.max(box.top, c.top),
          right: Math.min(box.right, c.right),
          bottom: Math.min(box.bottom, c.bottom),
        };
      }
      const x = (box.left + box.right) / 2;
      const y = (box.top + box.bottom) / 2;
      if (box.right <= box.left || box.bottom <= box.top || x < 0 || y < 0 || x >= innerWidth || y >= innerHeight)
        continue;
      const hit = document.elementFromPoint(x, y);
      if (hit && area.contains(hit))
        covered.push((el.textContent || el.getAttribute("aria-label") || el.tagName).trim());
    }
    return covered;
  });
}

/** Waits until the toast area has settled with no control covered; the covered ones otherwise. */
async function settledCover(page) {
  let covered = [];
  for (let i = 0; i < 20; i++) {
    await page.waitForTimeout(150);
    covered = await coveredControls(page);
    if (covered.length === 0) return covered;
  }
  return covered;
}

async function closeAllToasts(page) {
  await page.evaluate(() => {
    for (const b of document.querySelectorAll("[data-testid=toast-area] [data-testid=toast-close]")) b.click();
  });
  await page.waitForFunction(() => !document.querySelector("[data-testid=toast-area] > li[data-state=open]"));
}

/** Sends `n` achievements one after another; resolves once the last shows. Their texts, in order. */
async function pushToasts(page, cloud, person, n, counter) {
  const texts = [];
  for (let i = 0; i < n; i++) {
    const text = `Toast number ${++counter.pushed}`;
    texts.push(text);
    const shown = page.locator("[data-testid=toast-area] > li[data-state=open]").filter({ hasText: text });
    await notifyUntilShown(
      page,
      cloud,
      person.email,
      {
        type: "achievement_unlocked",
        title: "Achievement unlocked",
        message: text,
        payload: { achievement: { id: `toast-${counter.pushed}`, title: text, icon: "\u2b50", type: "tasks" } },
      },
      // Shown, or held out of sight (open, with no box) beside an overlay with no room for it.
      async (ms) => (await appearsWithin(shown.first(), ms)) || (await shown.count()) > 0,
      4,
    );
  }
  return texts;
}

async function shownOrder(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("[data-testid=toast-area] > li[data-state=open]")]
      .filter((li) => li.getClientRects().length > 0)
      .map((li) => ({ top: li.getBoundingClientRect().top, text: li.textContent }))
      .sort((a, b) => a.top - b.top)
      .map((t) => /Toast number \d+/.exec(t.text)?.[0])
      .filter(Boolean),
  );
}

const activeInToast = (page) =>
  page.evaluate(() => Boolean(document.activeElement?.closest("[data-testid=toast-area] li")));
const activeInOverlay = (page) => page.evaluate(() => Boolean(document.activeElement?.closest("[data-top-overlay]")));

// Each run seeds its own person: the runs may go side by side.
export const apart = true;

export const tests = SIZES.map(({ viewport, deviceScaleFactor }) => {
  const size = `${viewport.width}x${viewport.height}${deviceScaleFactor ? `@${deviceScaleFactor}x` : ""}`;
  return {
    name: `every registered overlay at ${size} with 1, 3 and 6 toasts: none covers its controls, it stays within the window, the toasts stand in order, F8 reaches their actions`,
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedOverlayPerson(cloud, { tag: "overlay-toasts" });
      const failures = [];
      const counter = { pushed: 0 };
      const { context, page } = await openSignedIn(browser, site, person, {
        viewport,
        deviceScaleFactor,
        initScripts: [
          () => {
            Document.prototype.hasFocus = () => true;
          },
        ],
      });
      const visits = visitsAt(viewport.width);
      let checked = 0;
      try {
        const params = await routeParameters(page, cloud, person);
        for (const { id, route } of visits) {
          const address = fill(route, params);
          const where = `${size} ${id} on ${address}`;
          await visit(page, site, address);
          let content;
          try {
            content = await openOverlay(page, id, { cloud, person });
          } catch (err) {
            failures.push(`${where}: did not open (${String(err?.message ?? err).split("\n")[0]})`);
            continue;
          }
          await markTopOverlay(page, id);
          // Toasts that came with the opening (the one whose action opened it, a step done) go first.
          await closeAllToasts(page);
          checked++;
          if (process.env.E2E_DEBUG) console.log("overlay", where);
          for (const n of [1, 3, 6]) {
            const texts = await pushToasts(page, cloud, person, n, counter);
            const covered = await settledCover(page);
            if (covered.length) failures.push(`${where}, ${n} toasts cover: ${covered.join(" | ")}`);
            for (const problem of await placementProblems(content)) failures.push(`${where}, ${n} toasts: ${problem}`);
            // Where they fit nowhere, the older ones wait out of sight: the newest show, in order;
            // beside a menu or pop-over with no room for even one, all of them wait.
            const order = await shownOrder(page);
            const modal = (await content.getAttribute("data-layer")) === "dialog";
            const kept = Math.min(3, Math.max(order.length, modal ? 1 : 0));
            const expected = kept === 0 ? [] : texts.slice(-kept);
            if (JSON.stringify(order) !== JSON.stringify(expected))
              failures.push(`${where}, ${n} toasts in the order ${order.join(", ")}`);
            if (n === 3 && order.length > 0) {
              // The keyboard reaches a toast's action with the overlay still open, and goes back.
              await page.keyboard.press("F8");
              await page.keyboard.press("Tab");
              const reached = await activeInToast(page);
              const stillOpen = await content.isVisible();
              if (!reached || !stillOpen)
                failures.push(`${where}: F8 and Tab reach a toast (${reached}), the overlay open (${stillOpen})`);
              await page.keyboard.press("F8");
              if (!(await activeInOverlay(page))) failures.push(`${where}: F8 again does not go back into it`);
            }
            await closeAllToasts(page);
          }
        }
      } finally {
        await context.close();
      }
      assert.deepEqual(failures, []);
      assert.equal(checked, visits.length);
    },
  };
});
