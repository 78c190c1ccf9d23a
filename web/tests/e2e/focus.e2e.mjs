// The focus page against the development cloud service: pause, resume and finishing step by step.
import assert from "node:assert/strict";
import { openSignedInInLanguage, seedUser } from "./signIn.mjs";
import { NEXT_INTENT_MS } from "../pace.mjs";
import { scaled } from "../timeScale.mjs";

const go = (page, site, route) => page.goto(site + route, { waitUntil: "domcontentloaded" });

export const tests = [
  {
    name: "a focus session is paused, resumed and finished step by step",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, {
        tag: "pages",
        tasks: [
          {
            title: "Tidy the desk",
            status: "active",
            steps: [{ title: "Clear the papers" }, { title: "Wipe the surface" }],
          },
        ],
      });
      const task = person.tasks[0];
      const { context, page, errors } = await openSignedInInLanguage(browser, site, person);
      try {
        const detail = await page.evaluate(
          async ([origin, id]) => (await fetch(`${origin}/api/v1/tasks/${id}`, { credentials: "include" })).json(),
          [cloud, task.id],
        );
        const step = detail.steps[0];
        await go(page, site, `/focus?task=${task.id}&step=${step.id}&entry=hero-next-action`);
        await page.getByTestId("focus-session").waitFor({ timeout: scaled(15000) });
        assert.equal(await page.getByTestId("focus-title").textContent(), "Clear the papers");
        assert.equal(await page.getByTestId("focus-dial-caption").textContent(), "Focusing");
        const resumes = [];
        page.on("request", (request) => {
          if (request.method() === "POST" && request.url().endsWith("/resume")) resumes.push(request.url());
        });
        await page.getByTestId("focus-dial-toggle").click();
        await page.waitForFunction(
          () => document.querySelector('[data-testid="focus-dial-caption"]')?.textContent === "Paused",
          null,
          { timeout: scaled(15000) },
        );
        // A session the person paused stays paused: the page resumes by itself only on arrival. (The
        // wait also puts the next press past the double-click interval: a person's pace.)
        await page.waitForTimeout(NEXT_INTENT_MS);
        assert.deepEqual(resumes, []);
        assert.equal(await page.getByTestId("focus-dial-caption").textContent(), "Paused");
        await page.getByTestId("focus-dial-toggle").click();
        await page.waitForFunction(
          () => document.querySelector('[data-testid="focus-dial-caption"]')?.textContent === "Focusing",
          null,
          { timeout: scaled(15000) },
        );
        await page.getByTestId("focus-complete").click();
        await page.getByTestId("focus-continue").click();
        await page.waitForFunction(
          () => document.querySelector('[data-testid="focus-title"]')?.textContent === "Wipe the surface",
          null,
          { timeout: scaled(15000) },
        );
        assert.equal(new URL(page.url()).searchParams.get("entry"), "focus-next-step");
        // The same button finished the first step: a press on it within a double-click interval of
        // that write is the first press's double (the button holds still), so a person's pace again.
        await page.waitForTimeout(NEXT_INTENT_MS);
        await page.getByTestId("focus-complete").click();
        await page
          .getByTestId("focus-completion")
          .getByText("Task complete!")
          .waitFor({ timeout: scaled(15000) });
        assert.equal(await page.getByTestId("focus-continue").count(), 0);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
];
