// The inbox against the development cloud service: a capture, its organising and the undo.
import assert from "node:assert/strict";
import { openSignedInInLanguage, seedUser } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

const go = (page, site, route) => page.goto(site + route, { waitUntil: "domcontentloaded" });

export const tests = [
  {
    name: "an inbox capture is organised and the organising undone",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, { tag: "pages" });
      const { context, page, errors } = await openSignedInInLanguage(browser, site, person);
      try {
        await go(page, site, "/inbox");
        const field = page.getByTestId("inbox-capture");
        await field.waitFor({ timeout: scaled(15000) });
        await field.fill("Call Ana deadline friday");
        await field.press("Enter");
        const card = page.getByTestId("inbox-card").filter({ hasText: "Call Ana deadline friday" });
        await card.waitFor({ timeout: scaled(15000) });
        assert.equal(await field.inputValue(), "");
        assert.equal(await card.getAttribute("data-category"), "pending");
        await page.getByTestId("inbox-organize").click();
        await page.getByTestId("inbox-organize-confirm").click();
        await page.getByTestId("inbox-undo-banner").waitFor({ timeout: scaled(15000) });
        await page.waitForFunction(
          () => document.querySelector('[data-testid="inbox-card"]')?.getAttribute("data-category") === "reminder",
          null,
          { timeout: scaled(15000) },
        );
        await page.getByTestId("inbox-undo").click();
        await page.getByTestId("inbox-undo-banner").waitFor({ state: "detached", timeout: scaled(15000) });
        await page.waitForFunction(
          () => document.querySelector('[data-testid="inbox-card"]')?.getAttribute("data-category") === "pending",
          null,
          { timeout: scaled(15000) },
        );
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
];
