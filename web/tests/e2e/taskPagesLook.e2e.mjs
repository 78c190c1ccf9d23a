// With NORVANTA_SCREENSHOTS set to a folder: the task page, the task list, the inbox and the focus
// page photographed at a desktop and a phone size in every language.
import assert from "node:assert/strict";
import path from "node:path";
import { goInside, screenshotFolder } from "./browser.mjs";
import { openSignedInInLanguage, seedUser } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

export const tests = [
  {
    name: "the task, list, inbox and focus pages look finished at desktop and phone sizes in every language",
    needsCloud: true,
    // Pictures only: registered when NORVANTA_SCREENSHOTS names a folder.
    screenshots: true,
    async run({ browser, site, cloud }) {
      const dir = screenshotFolder();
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
            await page
              .getByTestId("task-step")
              .first()
              .waitFor({ timeout: scaled(15000) });
            await page.waitForTimeout(300);
            await shot("task");
            await page.getByTestId("task-schedule").click();
            await page.getByTestId("task-schedule-popover").waitFor();
            await page.screenshot({ path: path.join(dir, `task-picker-${locale}-${label}.png`) });
            await page.keyboard.press("Escape");
            await goInside(page, "/tasks");
            await page
              .getByTestId("timeline-row")
              .first()
              .waitFor({ timeout: scaled(15000) });
            await page.waitForTimeout(300);
            await shot("tasks");
            await goInside(page, "/inbox");
            await page
              .getByTestId("inbox-card")
              .first()
              .waitFor({ timeout: scaled(15000) });
            await page.getByTestId("inbox-card").first().click();
            await page.waitForTimeout(300);
            await shot("inbox");
            await goInside(page, `/focus?task=${reportId}&step=&entry=hero-next-action`);
            await page.getByTestId("focus-session").waitFor({ timeout: scaled(15000) });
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
