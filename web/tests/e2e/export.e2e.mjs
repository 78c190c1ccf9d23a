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
