// Forms that carry a password never submit as GET, even when the page's scripts never ran (the
// prerendered page as it stands): the secret must not land in the address.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { newLoopbackContext } from "./browser.mjs";

const dist = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../dist");
const SECRET = "Sekret-Pass-42";

function exportedPages(dir = dist, prefix = "/") {
  const pages = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    if (entry.isDirectory()) pages.push(...exportedPages(path.join(dir, entry.name), `${prefix}${entry.name}/`));
    else if (entry.name === "index.html") pages.push(prefix);
  }
  return pages;
}

async function withoutScripts(browser, fn) {
  const context = await newLoopbackContext(browser, { javaScriptEnabled: false });
  try {
    return await fn(await context.newPage());
  } finally {
    await context.close();
  }
}

const FORMS = [
  {
    route: "/login/",
    fill: { "#login-email": "someone@example.test", "#login-password": SECRET },
    submit: "[data-testid=login-submit]",
  },
  {
    route: "/register/",
    fill: {
      "#register-name": "Someone",
      "#register-email": "someone@example.test",
      "#register-password": SECRET,
      "#register-confirm": SECRET,
    },
    submit: "[data-testid=register-submit]",
  },
];

export const tests = [
  {
    name: "sign-in and registration submitted before the interface starts send no GET and keep the password out of the address",
    async run({ browser, site }) {
      for (const form of FORMS) {
        await withoutScripts(browser, async (page) => {
          await page.goto(`${site}${form.route}`);
          for (const [selector, value] of Object.entries(form.fill)) await page.fill(selector, value);
          const requests = [];
          page.on("request", (r) => requests.push({ method: r.method(), url: r.url(), body: r.postData() ?? "" }));
          await Promise.all([page.waitForEvent("requestfinished"), page.click(form.submit)]);
          await page.waitForLoadState();
          const submitted = requests.filter((r) => r.body.includes("password") || r.url.includes("password"));
          assert.equal(submitted.length, 1, `${form.route}: one submission, got ${JSON.stringify(requests)}`);
          assert.equal(submitted[0].method, "POST", form.route);
          for (const r of requests)
            assert.ok(!r.url.includes(SECRET) && !r.url.includes("password="), `${form.route}: ${r.url}`);
          assert.ok(!page.url().includes(SECRET) && !page.url().includes("?"), `${form.route}: address ${page.url()}`);
        });
      }
    },
  },
  {
    name: "every exported form with a password field posts to its own page",
    async run({ browser, site }) {
      const pages = exportedPages();
      assert.ok(pages.length > 20, `exported pages: ${pages.length}`);
      await withoutScripts(browser, async (page) => {
        for (const route of pages) {
          await page.goto(`${site}${route}`);
          const forms = await page.$$eval("form", (all) =>
            all
              .filter((f) => f.querySelector("input[type=password]"))
              .map((f) => ({ method: f.getAttribute("method"), action: f.getAttribute("action") })),
          );
          for (const f of forms) assert.deepEqual(f, { method: "post", action: null }, route);
        }
      });
    },
  },
];
