// The crisis page against the development cloud service, signed out and with the service failing.
import assert from "node:assert/strict";
import { newLoopbackContext } from "./browser.mjs";
import { control } from "./signIn.mjs";

export const tests = [
  {
    name: "the crisis page works signed out, and shows its own resources when the service fails",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const context = await newLoopbackContext(browser);
      const page = await context.newPage();
      try {
        await page.goto(`${site}/crisis/`);
        await page.getByTestId("crisis-hotline").first().waitFor();
        assert.match(new URL(page.url()).pathname, /^\/crisis\/?$/);
        // The service's own resources (its disclaimer differs from the page's fallback).
        assert.match(
          await page.getByTestId("crisis-disclaimer").textContent(),
          /^These resources do not replace professional help/,
        );
        const logged = page.waitForRequest(
          (r) => r.url().includes("/api/v1/crisis/log?resource_clicked=self_help") && r.method() === "POST",
        );
        await page.getByTestId("crisis-tip").first().click();
        await logged;

        await control(cloud, "POST", "/fail-next", { method: "GET", path: "/crisis", status: 503 });
        await page.reload();
        await page.getByText("National psychological support hotline (400-161-9995)").waitFor();
        assert.equal(await page.getByText("Lifeline (400-821-1215)").count(), 1);
        assert.equal(await page.getByTestId("crisis-institution").count(), 1);
        assert.equal(await page.getByTestId("crisis-tip").count(), 2);
        assert.match(
          await page.getByTestId("crisis-disclaimer").textContent(),
          /^This app is only a self-management tool/,
        );
        assert.match(new URL(page.url()).pathname, /^\/crisis\/?$/);
      } finally {
        await context.close();
      }
    },
  },
];
