// Toasts over every overlay the page opens, found by the rule and not by a list: each control of
// Today that says it opens one (`aria-haspopup`, `aria-expanded`) is pressed, and
// what opened is the layer on top (the registry marks it `data-layer`; one built beside it is
// found by its role or its popper). With it open, 1, 3 and 6 reminders arrive: no toast lies over
// a control of the overlay (the overlay makes room, or the older toasts wait out of sight), the
// toasts shown stand in the order they came, and F8 then Tab reaches a
// toast's action with the overlay still open; F8 again goes back into it. At 1280x800, 700x800,
// 390x844, 390x500 and at device scale 2.
import assert from "node:assert/strict";
import { control, laterToday, openSignedIn, seedUser } from "./signIn.mjs";

const SIZES = [
  { viewport: { width: 1280, height: 800 } },
  { viewport: { width: 700, height: 800 } },
  { viewport: { width: 390, height: 844 } },
  { viewport: { width: 390, height: 500 } },
  { viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 },
];
// Reminders come through the notification stream, which Today keeps open.
const ROUTES = ["/today/"];
const OVERLAY = "[data-layer], [data-radix-popper-content-wrapper], [role=dialog], [role=alertdialog], [role=menu]";

async function seedPerson(cloud) {
  return seedUser(cloud, {
    tag: "overlay-toasts",
    preferences: { notification_enabled: true },
    tasks: [
      { title: "Water the plants", status: "active", estimated_minutes: 15, scheduled_at: laterToday(1) },
      { title: "Call the dentist", status: "active", scheduled_at: laterToday(2) },
    ],
  });
}

/** Marks each control of the page (outside any overlay) that says it opens one: data-opener="N". */
async function markOpeners(page) {
  return page.evaluate((overlay) => {
    let n = 0;
    for (const el of document.querySelectorAll("[aria-haspopup]:not([aria-haspopup=false]), [aria-expanded=false]")) {
      if (el.closest(overlay) || el.closest("[data-testid=toast-area]") || el.getClientRects().length === 0) continue;
      if (el.matches(":disabled") || el.closest("[aria-hidden=true]")) continue;
      el.setAttribute("data-opener", String(n++));
    }
    return n;
  }, OVERLAY);
}

/** The overlay on top, marked data-top-overlay; its name, or null when none opened. */
async function markTopOverlay(page) {
  return page.evaluate((overlay) => {
    for (const el of document.querySelectorAll("[data-top-overlay]")) el.removeAttribute("data-top-overlay");
    const open = [...document.querySelectorAll(overlay)].filter(
      (el) => el.getClientRects().length > 0 && !el.closest("[data-testid=toast-area]"),
    );
    const top = open.pop();
    if (!top) return null;
    top.setAttribute("data-top-overlay", "");
    return top.getAttribute("aria-label") || top.getAttribute("data-testid") || top.getAttribute("role") || "overlay";
  }, OVERLAY);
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

let pushed = 0;
/** Pushes `n` reminders one after another; resolves once the last shows. Their texts, in order. */
async function pushReminders(page, cloud, person, n) {
  const texts = [];
  for (let i = 0; i < n; i++) {
    const text = `Reminder number ${++pushed}`;
    texts.push(text);
    await control(cloud, "POST", "/notify", {
      email: person.email,
      type: "task_reminder",
      title: "Water the plants",
      message: text,
      payload: { task_id: person.tasks[0].id },
    });
    await page
      .locator("[data-testid=toast-area] > li[data-state=open]")
      .filter({ hasText: text })
      .waitFor({ timeout: 15000 });
  }
  return texts;
}

async function shownOrder(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("[data-testid=toast-area] > li[data-state=open]")]
      .filter((li) => li.getClientRects().length > 0)
      .map((li) => ({ top: li.getBoundingClientRect().top, text: li.textContent }))
      .sort((a, b) => a.top - b.top)
      .map((t) => /Reminder number \d+/.exec(t.text)?.[0]),
  );
}

const activeInToast = (page) =>
  page.evaluate(() => Boolean(document.activeElement?.closest("[data-testid=toast-area] li")));
const activeInOverlay = (page) => page.evaluate(() => Boolean(document.activeElement?.closest("[data-top-overlay]")));

export const tests = [
  {
    name: "every overlay with 1, 3 and 6 toasts: none covers its controls, they stand in order, F8 reaches their actions",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedPerson(cloud);
      const failures = [];
      let checked = 0;
      for (const { viewport, deviceScaleFactor } of SIZES) {
        const size = `${viewport.width}x${viewport.height}${deviceScaleFactor ? `@${deviceScaleFactor}x` : ""}`;
        const { context, page } = await openSignedIn(browser, site, person, {
          viewport,
          deviceScaleFactor,
          initScripts: [
            () => {
              Document.prototype.hasFocus = () => true;
            },
          ],
        });
        try {
          for (const route of ROUTES) {
            await page.goto(`${site}${route}`);
            await page.waitForLoadState("networkidle");
            await page.waitForTimeout(1500);
            const count = await markOpeners(page);
            for (let i = 0; i < count; i++) {
              const opener = page.locator(`[data-opener="${i}"]`);
              if (!(await opener.isVisible())) continue;
              await opener.click();
              await page.waitForTimeout(400);
              const name = await markTopOverlay(page);
              if (!name) continue;
              const where = `${size} ${route} "${name}"`;
              checked++;
              if (process.env.E2E_DEBUG) console.log("overlay", where);
              for (const n of [1, 3, 6]) {
                const texts = await pushReminders(page, cloud, person, n);
                const covered = await settledCover(page);
                if (covered.length) failures.push(`${where}, ${n} toasts cover: ${covered.join(" | ")}`);
                // Where they fit nowhere, the older ones wait out of sight: the newest show, in order.
                const order = await shownOrder(page);
                const expected = texts.slice(-Math.min(3, Math.max(order.length, 1)));
                if (JSON.stringify(order) !== JSON.stringify(expected))
                  failures.push(`${where}, ${n} toasts in the order ${order.join(", ")}`);
                if (n === 3) {
                  // The keyboard reaches a toast's action with the overlay still open, and goes back.
                  await page.keyboard.press("F8");
                  await page.keyboard.press("Tab");
                  const reached = await activeInToast(page);
                  const stillOpen = (await markTopOverlay(page)) !== null;
                  if (!reached || !stillOpen)
                    failures.push(`${where}: F8 and Tab reach a toast (${reached}), the overlay open (${stillOpen})`);
                  await page.keyboard.press("F8");
                  if (!(await activeInOverlay(page))) failures.push(`${where}: F8 again does not go back into it`);
                }
                await closeAllToasts(page);
              }
              await page.keyboard.press("Escape");
              await page.waitForTimeout(300);
              if (await markTopOverlay(page)) {
                await page.goto(`${site}${route}`);
                await page.waitForLoadState("networkidle");
                await page.waitForTimeout(1000);
                await markOpeners(page);
              }
            }
          }
        } finally {
          await context.close();
        }
      }
      assert.ok(checked >= 10, `only ${checked} overlays were found`);
      assert.deepEqual(failures, []);
    },
  },
];
