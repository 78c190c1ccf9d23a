// The task page, the task list, the inbox and the focus page against the development cloud service.
// With NORVANTA_SCREENSHOTS set to a folder, each page is also photographed at a desktop and a
// phone size in every language.
import assert from "node:assert/strict";
import path from "node:path";
import { screenshotFolder } from "./browser.mjs";
import { openSignedInInLanguage, seedUser } from "./signIn.mjs";

const go = (page, site, route) => page.goto(site + route, { waitUntil: "domcontentloaded" });
// A move inside the running page (as the router makes it), which keeps the language of this page life.
const goInside = (page, route) =>
  page.evaluate((r) => {
    window.history.pushState({}, "", r);
    window.dispatchEvent(new PopStateEvent("popstate"));
  }, route);
const textOf = (locator) => locator.evaluate((el) => (el instanceof HTMLInputElement ? el.value : el.textContent));

export const tests = [
  {
    name: "a task opened from the list is broken down, keeps an edited step and a dragged order",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, { tag: "pages", tasks: [{ title: "Plan the garden", status: "draft" }] });
      const { context, page, errors } = await openSignedInInLanguage(browser, site, person);
      try {
        await go(page, site, "/tasks");
        const row = page.getByTestId("timeline-row").filter({ hasText: "Plan the garden" });
        await row.waitFor({ timeout: 15000 });
        await row.getByText("Plan the garden").click();
        await page.waitForURL((u) => u.pathname.startsWith("/task/") && u.searchParams.get("from") === "tasks", {
          timeout: 15000,
        });
        await page.getByTestId("task-redecompose").click();
        await page.getByTestId("task-step").first().waitFor({ timeout: 15000 });
        const first = page.getByTestId("task-step-title").first();
        await first.fill("Buy seeds");
        await first.press("Enter");
        const note = page.getByTestId("task-step-note").first();
        await note.fill("tomatoes and basil");
        await note.press("Enter");
        await page.waitForFunction(() => !document.querySelector('[data-testid="task-working"]'), null, {
          timeout: 15000,
        });
        // Drag the last visible step above the first by its handle (a pointer drag starts after 8 px).
        const titles = async () => page.getByTestId("task-step-title").evaluateAll((els) => els.map((el) => el.value));
        const before = await titles();
        const from = await page.getByTestId("task-step-handle").last().boundingBox();
        const to = await page.getByTestId("task-step").first().boundingBox();
        await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
        await page.mouse.down();
        await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 - 10, { steps: 3 });
        await page.mouse.move(from.x + from.width / 2, to.y + 4, { steps: 12 });
        await page.mouse.up();
        const moved = [before.at(-1), ...before.slice(0, -1)];
        await page.waitForFunction(
          (want) =>
            JSON.stringify([...document.querySelectorAll('[data-testid="task-step-title"]')].map((el) => el.value)) ===
            want,
          JSON.stringify(moved),
          { timeout: 15000 },
        );
        await page.waitForFunction(() => !document.querySelector('[data-testid="task-working"]'), null, {
          timeout: 15000,
        });
        await page.reload({ waitUntil: "domcontentloaded" });
        await page.getByTestId("task-step").first().waitFor({ timeout: 15000 });
        assert.deepEqual(await titles(), moved);
        assert.equal(await textOf(page.getByTestId("task-step-title").nth(1)), "Buy seeds");
        assert.equal(await textOf(page.getByTestId("task-step-note").nth(1)), "tomatoes and basil");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "an inbox capture is organised and the organising undone",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedUser(cloud, { tag: "pages" });
      const { context, page, errors } = await openSignedInInLanguage(browser, site, person);
      try {
        await go(page, site, "/inbox");
        const field = page.getByTestId("inbox-capture");
        await field.waitFor({ timeout: 15000 });
        await field.fill("Call Ana deadline friday");
        await field.press("Enter");
        const card = page.getByTestId("inbox-card").filter({ hasText: "Call Ana deadline friday" });
        await card.waitFor({ timeout: 15000 });
        assert.equal(await field.inputValue(), "");
        assert.equal(await card.getAttribute("data-category"), "pending");
        await page.getByTestId("inbox-organize").click();
        await page.getByTestId("inbox-organize-confirm").click();
        await page.getByTestId("inbox-undo-banner").waitFor({ timeout: 15000 });
        await page.waitForFunction(
          () => document.querySelector('[data-testid="inbox-card"]')?.getAttribute("data-category") === "reminder",
          null,
          { timeout: 15000 },
        );
        await page.getByTestId("inbox-undo").click();
        await page.getByTestId("inbox-undo-banner").waitFor({ state: "detached", timeout: 15000 });
        await page.waitForFunction(
          () => document.querySelector('[data-testid="inbox-card"]')?.getAttribute("data-category") === "pending",
          null,
          { timeout: 15000 },
        );
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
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
        await page.getByTestId("focus-session").waitFor({ timeout: 15000 });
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
          { timeout: 15000 },
        );
        // A session the person paused stays paused: the page resumes by itself only on arrival.
        await page.waitForTimeout(400);
        assert.deepEqual(resumes, []);
        assert.equal(await page.getByTestId("focus-dial-caption").textContent(), "Paused");
        await page.getByTestId("focus-dial-toggle").click();
        await page.waitForFunction(
          () => document.querySelector('[data-testid="focus-dial-caption"]')?.textContent === "Focusing",
          null,
          { timeout: 15000 },
        );
        await page.getByTestId("focus-complete").click();
        await page.getByTestId("focus-continue").click();
        await page.waitForFunction(
          () => document.querySelector('[data-testid="focus-title"]')?.textContent === "Wipe the surface",
          null,
          { timeout: 15000 },
        );
        assert.equal(new URL(page.url()).searchParams.get("entry"), "focus-next-step");
        await page.getByTestId("focus-complete").click();
        await page.getByTestId("focus-completion").getByText("Task complete!").waitFor({ timeout: 15000 });
        assert.equal(await page.getByTestId("focus-continue").count(), 0);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "the task, list, inbox and focus pages look finished at desktop and phone sizes in every language",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const dir = screenshotFolder();
      if (!dir) return;
      const titles = {
        "en-US": [
          "Write the weekly report",
          "Outline three highlights",
          "Draft the summary",
          "Buy oat milk tomorrow morning",
        ],
        "zh-CN": ["写周报", "列出三个亮点", "起草总结", "明天早上买燕麦奶"],
        "fr-FR": [
          "Rédiger le rapport hebdomadaire",
          "Lister trois points forts",
          "Écrire le résumé",
          "Acheter du lait d'avoine demain matin",
        ],
        "es-ES": [
          "Escribir el informe semanal",
          "Anotar tres logros",
          "Redactar el resumen",
          "Comprar leche de avena mañana",
        ],
      };
      for (const [locale, [report, outline, draft, thought]] of Object.entries(titles)) {
        const person = await seedUser(cloud, {
          tag: "pages",
          locale,
          tasks: [
            {
              title: report,
              status: "active",
              must_do_today: true,
              estimated_minutes: 45,
              steps: [
                { title: outline, estimated_minutes: 10 },
                { title: draft, estimated_minutes: 25 },
              ],
            },
            { title: thought, status: "draft" },
          ],
          inbox: [{ content: thought }],
        });
        const reportId = person.tasks.find((t) => t.title === report).id;
        for (const [label, viewport] of [
          ["1280x800", { width: 1280, height: 800 }],
          ["390x844", { width: 390, height: 844 }],
        ]) {
          const { context, page, errors } = await openSignedInInLanguage(browser, site, person, { viewport, locale });
          const shot = (name) =>
            page.screenshot({ path: path.join(dir, `${name}-${locale}-${label}.png`), fullPage: true });
          try {
            await goInside(page, `/task/${reportId}?from=tasks`);
            await page.getByTestId("task-step").first().waitFor({ timeout: 15000 });
            await page.waitForTimeout(300);
            await shot("task");
            await page.getByTestId("task-schedule").click();
            await page.getByTestId("task-schedule-popover").waitFor();
            await page.screenshot({ path: path.join(dir, `task-picker-${locale}-${label}.png`) });
            await page.keyboard.press("Escape");
            await goInside(page, "/tasks");
            await page.getByTestId("timeline-row").first().waitFor({ timeout: 15000 });
            await page.waitForTimeout(300);
            await shot("tasks");
            await goInside(page, "/inbox");
            await page.getByTestId("inbox-card").first().waitFor({ timeout: 15000 });
            await page.getByTestId("inbox-card").first().click();
            await page.waitForTimeout(300);
            await shot("inbox");
            await goInside(page, `/focus?task=${reportId}&step=&entry=hero-next-action`);
            await page.getByTestId("focus-session").waitFor({ timeout: 15000 });
            await page.waitForTimeout(300);
            await shot("focus");
            assert.deepEqual(errors, []);
          } catch (err) {
            await shot("failed");
            throw err;
          } finally {
            await context.close();
          }
        }
      }
    },
  },
];
