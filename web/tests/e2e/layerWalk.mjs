// Walking the overlay registry (components/layer/overlays.json) in a signed-in page: which overlays
// open at a window width and on which routes, a person with the content each of them needs, the
// routes' parameters, and opening one overlay: its parent first when it opens from inside one, then
// the event that brings it about (`opensOn`: a notification sent by the service, a picture dropped
// on a control, a draft kept in the tab's session storage), then a press on its trigger; every
// overlay on the page then, and every one that came and went on the way, carries the layer's mark
// (unfencedOverlays.js), or the opening fails.
//   const person = await seedOverlayPerson(cloud, { tag, locale });
//   const params = await routeParameters(page, cloud, person);
//   for (const { id, route } of visitsAt(width)) { await visit(page, site, fill(route, params)); await openOverlay(page, id, { cloud, person }); }
import fs from "node:fs";
import { notifyUntilShown, seedUser } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";
import { settle } from "./settle.mjs";
import { appearsWithin, goInside, unfencedOverlays } from "./browser.mjs";

export const REGISTRY = JSON.parse(
  fs.readFileSync(new URL("../../components/layer/overlays.json", import.meta.url), "utf8"),
);

export const opensAt = (entry, width) => width >= (entry.minWidth ?? 0) && width <= (entry.maxWidth ?? Infinity);

/** Each registered overlay that opens at `width`, once for each of its routes, in the registry's order. */
export function visitsAt(width) {
  return Object.entries(REGISTRY)
    .filter(([, entry]) => entry.routes && opensAt(entry, width))
    .flatMap(([id, entry]) => entry.routes.map((route) => ({ id, route })));
}

/** A person with what every overlay needs: tasks with steps on Today, an inbox item, a reminder, a journey. */
export function seedOverlayPerson(cloud, { tag = "overlays", locale = "en-US", preferences = {} } = {}) {
  return seedUser(cloud, {
    tag,
    locale,
    preferences,
    tasks: [1, 2, 3].map((i) => ({
      title: `Errand number ${i}`,
      must_do_today: true,
      status: "active",
      steps: [{ title: `First move ${i}` }, { title: `Second move ${i}` }],
    })),
    inbox: [{ content: "Buy a birthday card" }],
    notifications: [{ type: "task_reminder", title: "Water the plants", message: "Starts in 5 minutes" }],
    journeys: [
      {
        title: "Run a half marathon",
        category: "fitness",
        stages: [{ title: "Build a base", tasks: [{ title: "Easy run", task_type: "action", status: "active" }] }],
      },
    ],
  });
}

/**
 * The sample values of the routes' parameters: a journey, its task, a plain task and its first step,
 * and a spare task and its first step for an overlay whose trigger changes them.
 */
export async function routeParameters(page, cloud, person) {
  const firstStep = (task) =>
    page.evaluate(
      async ([origin, id]) =>
        (await (await fetch(`${origin}/api/v1/tasks/${id}`, { credentials: "include" })).json()).steps[0].id,
      [cloud, task.id],
    );
  const [task, spare] = person.tasks;
  return {
    journey: person.journeys[0].id,
    journeyTask: person.journeys[0].stages[0].task_ids[0],
    task: task.id,
    step: await firstStep(task),
    spareTask: spare.id,
    spareStep: await firstStep(spare),
  };
}

export const fill = (route, params) => route.replace(/:([A-Za-z]+)/g, (_, name) => params[name] ?? `:${name}`);

// A one-pixel PNG, the picture a `drop` event carries.
const PNG_BASE64 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

const shownExpression = ([id, scope]) => {
  const shown = (el) => Boolean(el) && el.getClientRects().length > 0;
  const root = scope ? document.querySelector(scope) : document;
  return (
    shown(document.querySelector(`[data-layer-id="${id}"]`)) ||
    [...(root?.querySelectorAll(`[data-layer-trigger="${id}"]`) ?? [])].some(shown)
  );
};

const shownLayers = () =>
  [...document.querySelectorAll("[data-layer-id]")].filter((el) => el.getClientRects().length > 0).length;

/** Closes the open overlays with Escape, the top one first; false when one stays (it must be answered). */
async function closeOverlays(page) {
  for (let open = await page.evaluate(shownLayers); open > 0;) {
    await page.keyboard.press("Escape");
    // The wait answers the count it saw fall, or null when none closed in time.
    const fewer = await page
      .waitForFunction(`(() => { const now = (${shownLayers})(); return now < ${open} ? { now } : null; })()`, null, {
        timeout: scaled(1000),
      })
      .then((handle) => handle.jsonValue())
      .catch(() => null);
    if (!fewer) return false;
    open = fewer.now;
  }
  return true;
}

/**
 * Goes to `address` (a path of the app) in a signed-in page as a link inside the app does: through
 * the router's own history, without a new document, so the scripts, data and axe the page holds
 * stay (a load is most of a visit's processor time). The open overlays close first; a page not yet
 * on the app, or an overlay that stays open (one that must be answered), gets a load instead.
 */
export async function visit(page, site, address) {
  if (page.url().startsWith(site) && (await closeOverlays(page))) {
    await goInside(page, address);
  } else {
    await page.goto(site + address, { waitUntil: "domcontentloaded" });
  }
  // Starts watching the new document (or reads what the old one saw).
  const unfenced = await unfencedOverlays(page);
  if (unfenced.length > 0)
    throw new Error(`outside the layer's fence on the way to ${address}: ${unfenced.join("; ")}`);
}

/** Waits until overlay `id` or its trigger (inside `scope`, a selector, when given) shows; false on time-out. */
async function overlayOrTrigger(page, id, scope, ms) {
  return page
    .waitForFunction(shownExpression, [id, scope], { timeout: scaled(ms) })
    .then(() => true)
    .catch(() => false);
}

/** Brings about the event of `opensOn`: afterwards the overlay or its trigger shows. */
async function bringAbout(page, id, opensOn, scope, { cloud, person }) {
  if (opensOn.sessionStorage) {
    await page.evaluate((items) => {
      for (const [key, value] of Object.entries(items)) sessionStorage.setItem(key, value);
    }, opensOn.sessionStorage);
    await page.reload({ waitUntil: "domcontentloaded" });
  }
  if (opensOn.drop) {
    const on = scope ? `${scope} ${opensOn.drop.on}` : opensOn.drop.on;
    await page
      .locator(on)
      .first()
      .waitFor({ timeout: scaled(15000) });
    await page.evaluate(
      ([selector, name, base64]) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const data = new DataTransfer();
        data.items.add(new File([bytes], name, { type: "image/png" }));
        const target = document.querySelector(selector);
        target.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
      },
      [on, opensOn.drop.file, PNG_BASE64],
    );
  }
  if (opensOn.notify)
    await notifyUntilShown(page, cloud, person.email, opensOn.notify, (ms) => overlayOrTrigger(page, id, scope, ms));
}

/**
 * Opens overlay `id` (its parent first when it opens from inside another at this width, its event
 * brought about when it has one) on the page as it is; resolves with the open content.
 */
export async function openOverlay(page, id, context) {
  const entry = REGISTRY[id];
  const width = page.viewportSize().width;
  let scope = null;
  if (entry.within && opensAt(REGISTRY[entry.within], width)) {
    await openOverlay(page, entry.within, context);
    scope = `[data-layer-id="${entry.within}"]`;
  }
  const within = scope ? page.locator(scope) : page;
  if (entry.first) await within.locator(entry.first).first().click();
  if (entry.opensOn) await bringAbout(page, id, entry.opensOn, scope, context);
  const content = page.locator(`[data-layer-id="${id}"]`);
  if (!(await overlayOrTrigger(page, id, scope, 30000))) throw new Error(`neither ${id} nor its trigger showed`);
  if (!(await content.isVisible())) {
    const trigger = within.locator(`[data-layer-trigger="${id}"]:visible`).first();
    await trigger.click();
    // A pop-over that opens when the pointer rests on its button is closed again by the press.
    if (!(await appearsWithin(content, 3000))) await trigger.click();
  }
  await content.waitFor({ state: "visible", timeout: scaled(15000) });
  await settle(page);
  const unfenced = await unfencedOverlays(page);
  if (unfenced.length > 0) throw new Error(`outside the layer's fence: ${unfenced.join("; ")}`);
  return content;
}

/** Where the open overlay lies, and whether it can show all of its content (it scrolls inside when taller). */
export function placement(content) {
  return content.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const style = getComputedStyle(el);
    const clipped = el.scrollHeight > el.clientHeight + 1;
    return {
      top: Math.round(r.top),
      bottom: Math.round(r.bottom),
      left: Math.round(r.left),
      right: Math.round(r.right),
      width: window.innerWidth,
      height: window.innerHeight,
      scrollsInside: !clipped || style.overflowY === "auto" || style.overflowY === "scroll",
    };
  });
}

/** What is wrong with where the open overlay lies: outside the window, or cut off without scrolling. */
export async function placementProblems(content) {
  const at = await placement(content);
  const problems = [];
  if (at.top < 0 || at.left < 0 || at.bottom > at.height + 1 || at.right > at.width + 1)
    problems.push(`outside the window ${JSON.stringify(at)}`);
  if (!at.scrollsInside) problems.push("content cut off without scrolling");
  return problems;
}
