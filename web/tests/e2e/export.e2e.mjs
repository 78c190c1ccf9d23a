// The static export opens in a real browser: every exported route and the not-found page.
import assert from "node:assert/strict";
import { newLoopbackContext } from "./browser.mjs";

async function openPage(browser) {
  const context = await newLoopbackContext(browser);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  return { context, page, errors };
}

export const tests = [
  {
    name: "static pages and the not-found view render from the export",
    async run({ browser, site }) {
      const { context, page, errors } = await openPage(browser);
      try {
        await page.goto(`${site}/welcome/`);
        await page.waitForSelector("main");
        await page.waitForSelector('html[data-norvanta-started="1"]', { state: "attached" });
        assert.equal(await page.title(), "Norvanta - Calm Pace Partner");
        await page.goto(`${site}/404.html`);
        await page.getByText("This page could not be found.").waitFor();
        assert.equal(await page.title(), "404: This page could not be found.");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
];

tests.push(
  {
    name: "the welcome card links on, and a stored dark theme applies before the first render",
    async run({ browser, site }) {
      const { context, page, errors } = await openPage(browser);
      try {
        await context.addInitScript(() => window.localStorage.setItem("norvanta-theme", "dark"));
        await page.goto(`${site}/welcome/`);
        assert.equal(await page.locator("html").getAttribute("data-theme"), "dark");
        const links = await page.locator("main a").evaluateAll((as) => as.map((a) => a.getAttribute("href")));
        assert.deepEqual(links, ["/onboarding", "/login", "/privacy", "/terms"]);
        await page.getByText("Enter the app").waitFor();
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "choosing French on the sign-in page loads its catalog and keeps the choice",
    async run({ browser, site }) {
      const { context, page, errors } = await openPage(browser);
      try {
        await page.goto(`${site}/login/`);
        const english = await page.locator("h1").textContent();
        const chunkRequests = [];
        page.on("request", (r) => {
          if (/fr-FR-[\w-]+\.js$/.test(r.url())) chunkRequests.push(r.url());
        });
        await page.getByRole("button", { name: "FR", exact: true }).click();
        await page.waitForFunction((before) => document.querySelector("h1")?.textContent !== before, english);
        assert.equal(chunkRequests.length, 1);
        const cookies = await context.cookies();
        assert.equal(cookies.find((c) => c.name === "norvanta-ui-locale")?.value, "fr-FR");
        assert.equal(await page.evaluate(() => localStorage.getItem("kelvra-app-web:pre-auth-locale:v1")), "fr-FR");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
);

tests.push({
  name: "a prerendered page hydrates in place, without dropping to the loading spinner first",
  async run({ browser, site }) {
    const { context, page, errors } = await openPage(browser);
    try {
      await context.addInitScript(() => {
        window.__spinnerShown = false;
        new MutationObserver((records) => {
          for (const r of records)
            for (const n of r.addedNodes)
              if (n.nodeType === 1 && (n.matches("[role=status]") || n.querySelector("[role=status]")))
                window.__spinnerShown = true;
        }).observe(document, { childList: true, subtree: true });
      });
      for (const route of ["/welcome/", "/login/", "/privacy/"]) {
        await page.goto(`${site}${route}`);
        await page.waitForSelector('html[data-norvanta-started="1"]', { state: "attached" });
        await page.waitForTimeout(300);
        assert.equal(await page.evaluate(() => window.__spinnerShown), false, route);
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  },
});
