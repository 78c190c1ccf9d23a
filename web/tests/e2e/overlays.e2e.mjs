// Every overlay of the overlay registry (components/layer/overlays.json), opened on each of its
// routes (from its trigger, after the event that brings it about where one does: layerWalk.mjs),
// signed in against the development cloud service. In English, at 1280x800, at 390x500 and at 200%
// (1280x800 at device scale 2, 640x400 CSS px), it lies within the window and scrolls inside when
// its content is taller, axe-core finds nothing serious or critical with it open, and its tab
// lists, radio groups and list boxes answer the arrow keys (keyboardGroups.mjs). In Chinese, French
// and Spanish, whose texts run longer or wrap otherwise, the same at 390x500 (where room is least)
// and the fit at 200%. A trigger on a visited page that the registry does not know fails too, and
// so does an overlay that does not carry the layer's mark (layerWalk.mjs checks the document as
// each overlay opens).
import assert from "node:assert/strict";
import { axeFindings } from "./browser.mjs";
import { keyboardGroupProblems } from "./keyboardGroups.mjs";
import { openSignedInInLanguage } from "./signIn.mjs";
import {
  REGISTRY,
  fill,
  openOverlay,
  placementProblems,
  routeParameters,
  seedOverlayPerson,
  visit,
  visitsAt,
} from "./layerWalk.mjs";

const SIZES = {
  "1280x800": { viewport: { width: 1280, height: 800 } },
  "390x500": { viewport: { width: 390, height: 500 } },
  "200%": { viewport: { width: 640, height: 400 }, deviceScaleFactor: 2 },
};

// What each language is checked for at each size: the fit always, axe and the arrow keys where set.
const RUNS = [
  { locale: "en-US", size: "1280x800", axe: true, keys: true },
  { locale: "en-US", size: "390x500", axe: true, keys: true },
  { locale: "en-US", size: "200%" },
  ...["zh-CN", "fr-FR", "es-ES"].flatMap((locale) => [
    { locale, size: "390x500", axe: true },
    { locale, size: "200%" },
  ]),
];

async function unknownTriggers(page) {
  const ids = await page
    .locator("[data-layer-trigger]")
    .evaluateAll((els) => els.map((el) => el.getAttribute("data-layer-trigger")));
  return ids.filter((id) => !(id in REGISTRY));
}

// Each run seeds its own person: the runs may go side by side.
export const apart = true;

export const tests = RUNS.map((run) => ({
  name: `every registered overlay in ${run.locale} at ${run.size}: within the window, scrolling inside${
    run.axe ? ", no serious axe finding" : ""
  }`,
  needsCloud: true,
  async run({ browser, site, cloud }) {
    const size = SIZES[run.size];
    const person = await seedOverlayPerson(cloud, { locale: run.locale });
    const { context, page, errors } = await openSignedInInLanguage(browser, site, person, {
      viewport: size.viewport,
      deviceScaleFactor: size.deviceScaleFactor ?? 1,
      locale: run.locale,
    });
    try {
      const params = await routeParameters(page, cloud, person);
      const problems = [];
      const opened = new Set();
      const visits = visitsAt(size.viewport.width);
      for (const { id, route } of visits) {
        const address = fill(route, params);
        await visit(page, site, address);
        const where = `${id} on ${address}`;
        try {
          const content = await openOverlay(page, id, { cloud, person });
          opened.add(id);
          for (const problem of await placementProblems(content)) problems.push(`${where}: ${problem}`);
          if (run.axe) for (const finding of await axeFindings(page)) problems.push(`${where}: ${finding}`);
          if (run.keys)
            for (const p of await keyboardGroupProblems(page, `[data-layer-id="${id}"]`))
              problems.push(`${where}: ${p}`);
          for (const unknown of await unknownTriggers(page)) problems.push(`${where}: unregistered trigger ${unknown}`);
        } catch (err) {
          problems.push(`${where}: ${String(err?.message ?? err).split("\n")[0]}`);
        }
      }
      assert.deepEqual(problems, []);
      assert.equal(opened.size, new Set(visits.map((v) => v.id)).size, `opened ${[...opened].join(", ")}`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  },
}));
