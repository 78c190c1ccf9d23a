// Tab lists, radio groups and list boxes on every signed-in page of the route table, found by role:
// one tab stop, arrows inside, Home and End (keyboardGroups.mjs). The groups inside overlays are
// walked with the overlays (overlays.e2e.mjs). On each page every overlay, shown or come and gone
// while the keys were pressed, carries the layer's mark (unfencedOverlays.js).
import assert from "node:assert/strict";
import fs from "node:fs";
import { keyboardGroupProblems } from "./keyboardGroups.mjs";
import { unfencedOverlays } from "./browser.mjs";
import { openSignedInInLanguage, seedUser } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

// The signed-in addresses of the route table (app/routeTable.ts).
function signedInRoutes() {
  const text = fs.readFileSync(new URL("../../app/routeTable.ts", import.meta.url), "utf8");
  return [...text.matchAll(/route\("(\w+)",\s*"([^"]+)",\s*(true|false)\)/g)]
    .filter((m) => m[3] === "true")
    .map((m) => ({ key: m[1], path: m[2] }));
}

export const tests = [
  {
    name: "every tab list, radio group and list box of every signed-in page answers the arrow keys, Home and End",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, {
        tag: "groups",
        tasks: [{ title: "Easy run", must_do_today: true, status: "active", steps: [{ title: "Lace up" }] }],
        journeys: [
          {
            title: "Run a half marathon",
            category: "fitness",
            stages: [{ title: "Base", tasks: [{ title: "Check in", task_type: "checkin", status: "active" }] }],
          },
        ],
      });
      const ids = { task: person.journeys[0].stages[0].task_ids[0], journey: person.journeys[0].id };
      const { context, page, errors } = await openSignedInInLanguage(browser, site, person);
      try {
        const problems = [];
        let groups = 0;
        for (const { key, path } of signedInRoutes()) {
          const address = path.replace(":id", ids[key] ?? "42");
          await page.goto(site + address, { waitUntil: "domcontentloaded" });
          await unfencedOverlays(page);
          await page.waitForTimeout(scaled(1500));
          groups += await page.locator("[role=tablist],[role=radiogroup],[role=listbox]").count();
          for (const p of await keyboardGroupProblems(page)) problems.push(`${address}: ${p}`);
          for (const p of await unfencedOverlays(page)) problems.push(`${address}: ${p}`);
        }
        assert.deepEqual(problems, []);
        assert.ok(groups >= 4, `only ${groups} groups found`);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
];
