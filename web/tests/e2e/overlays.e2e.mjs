// Every overlay of the overlay registry (components/layer/overlays.json), opened from its trigger on
// each of its routes, signed in against the development cloud service: at 1280x800, at 390x500 and
// at 200% (1280x800 at device scale 2, 640x400 CSS px) it lies within the window and scrolls inside
// when its content is taller, axe-core finds nothing serious or critical with it open, and its tab
// lists, radio groups and list boxes answer the arrow keys (keyboardGroups.mjs). A trigger
// on a visited page that the registry does not know fails too.
import assert from "node:assert/strict";
import fs from "node:fs";
import { axeFindings } from "./browser.mjs";
import { keyboardGroupProblems } from "./keyboardGroups.mjs";
import { openSignedInInLanguage, seedUser } from "./signIn.mjs";
import { timeScale } from "../timeScale.mjs";

const REGISTRY = JSON.parse(fs.readFileSync(new URL("../../components/layer/overlays.json", import.meta.url), "utf8"));

const SIZES = [
  { name: "1280x800", viewport: { width: 1280, height: 800 }, axe: true, keys: true },
  { name: "390x500", viewport: { width: 390, height: 500 }, axe: true, keys: true },
  { name: "200%", viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 },
];

/** The overlays a control on some page opens, with the routes they open on at this width. */
function openableAt(width) {
  return Object.entries(REGISTRY).filter(([, o]) => o.routes && opensAt(o, width));
}

async function seedPerson(cloud) {
  const person = await seedUser(cloud, {
    tag: "overlays",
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
  return person;
}

// The sample values of a route's parameters: a journey, its task, a plain task and its first step.
async function routeParameters(page, cloud, person) {
  const task = person.tasks[0];
  const detail = await page.evaluate(
    async ([origin, id]) => (await fetch(`${origin}/api/v1/tasks/${id}`, { credentials: "include" })).json(),
    [cloud, task.id],
  );
  return {
    journey: person.journeys[0].id,
    journeyTask: person.journeys[0].stages[0].task_ids[0],
    task: task.id,
    step: detail.steps[0].id,
  };
}

const fill = (route, params) => route.replace(/:([A-Za-z]+)/g, (_, name) => params[name] ?? `:${name}`);

const settle = (page) => page.waitForTimeout(Math.round(400 * timeScale()));

const opensAt = (entry, width) => width >= (entry.minWidth ?? 0) && width <= (entry.maxWidth ?? Infinity);

/** Opens `id` (its parent first when it opens from inside another overlay there); the open content. */
async function openOverlay(page, id) {
  const entry = REGISTRY[id];
  let scope = page;
  const width = page.viewportSize().width;
  if (entry.within && opensAt(REGISTRY[entry.within], width)) scope = await openOverlay(page, entry.within);
  if (entry.first) await scope.locator(entry.first).first().click();
  const trigger = scope.locator(`[data-layer-trigger="${id}"]:visible`).first();
  await trigger.waitFor({ timeout: Math.round(15000 * timeScale()) });
  await trigger.click();
  const content = page.locator(`[data-layer-id="${id}"]`);
  await content.waitFor({ state: "visible" });
  await settle(page);
  return content;
}

/** Where the open overlay lies and whether it can show all of its content. */
function placement(content) {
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

async function unknownTriggers(page) {
  const ids = await page
    .locator("[data-layer-trigger]")
    .evaluateAll((els) => els.map((el) => el.getAttribute("data-layer-trigger")));
  return ids.filter((id) => !(id in REGISTRY));
}

export const tests = SIZES.map((size) => ({
  name: `every registered overlay at ${size.name}: within the window, scrolling inside, no serious axe finding`,
  needsCloud: true,
  async run({ browser, site, cloud }) {
    const person = await seedPerson(cloud);
    const { context, page, errors } = await openSignedInInLanguage(browser, site, person, {
      viewport: size.viewport,
      deviceScaleFactor: size.deviceScaleFactor ?? 1,
    });
    const p = page;
    try {
      const params = await routeParameters(page, cloud, person);
      const problems = [];
      const opened = [];
      for (const [id, entry] of openableAt(size.viewport.width)) {
        for (const route of entry.routes) {
          const address = fill(route, params);
          await p.goto(site + address, { waitUntil: "domcontentloaded" });
          const where = `${id} on ${address}`;
          try {
            const content = await openOverlay(p, id);
            opened.push(id);
            const at = await placement(content);
            if (at.top < 0 || at.left < 0 || at.bottom > at.height + 1 || at.right > at.width + 1)
              problems.push(`${where}: outside the window ${JSON.stringify(at)}`);
            if (!at.scrollsInside) problems.push(`${where}: content cut off without scrolling`);
            if (size.axe) for (const finding of await axeFindings(p)) problems.push(`${where}: ${finding}`);
            if (size.keys)
              for (const p2 of await keyboardGroupProblems(p, `[data-layer-id="${id}"]`))
                problems.push(`${where}: ${p2}`);
            for (const unknown of await unknownTriggers(p)) problems.push(`${where}: unregistered trigger ${unknown}`);
          } catch (err) {
            problems.push(`${where}: did not open (${String(err?.message ?? err).split("\n")[0]})`);
          }
        }
      }
      assert.deepEqual(problems, []);
      assert.ok(opened.length >= openableAt(size.viewport.width).length, `opened ${opened.join(", ")}`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  },
}));
