// The Today page against the development cloud service: seeded tasks show, completing one from its
// row menu reaches the service and redraws that row. With NORVANTA_SCREENSHOTS set to a folder, the
// page is also photographed at a desktop and a phone size in every language.
import assert from "node:assert/strict";
import path from "node:path";
import { screenshotFolder } from "./browser.mjs";
import { openSignedIn, seedUser, todayInLanguage } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

const dayText = (offsetDays) => new Date(Date.now() + offsetDays * 86400000).toISOString().slice(0, 10);

// A person with a day's worth of tasks: one with steps, one not broken down, one for tomorrow, one
// overdue and one already done today.
async function seedPerson(cloud, { locale = "en-US", titles }) {
  return seedUser(cloud, {
    tag: "today",
    locale,
    tasks: [
      {
        title: titles.report,
        must_do_today: true,
        estimated_minutes: 45,
        status: "active",
        steps: [
          { title: titles.outline, estimated_minutes: 10, description: titles.outlineNote },
          { title: titles.draft, estimated_minutes: 25 },
        ],
      },
      { title: titles.dentist, status: "draft" },
      { title: titles.tomorrow, status: "active", planned_date: dayText(1), steps: [{ title: titles.pack }] },
      {
        title: titles.overdue,
        status: "active",
        scheduled_at: new Date(Date.now() - 2 * 86400000).toISOString(),
        steps: [{ title: titles.pay }],
      },
    ],
  });
}

const EN = {
  report: "Write the weekly report",
  outline: "Outline three highlights",
  outlineNote: "Start with the launch",
  draft: "Draft the summary",
  dentist: "Call the dentist",
  tomorrow: "Pack for the trip",
  pack: "Make a list",
  overdue: "Pay the electricity bill",
  pay: "Open the bank app",
};

const LOCALE_TITLES = {
  "en-US": EN,
  "zh-CN": {
    ...EN,
    report: "写周报",
    outline: "列出三个亮点",
    outlineNote: "从发布开始",
    draft: "起草总结",
    dentist: "给牙医打电话",
    tomorrow: "收拾行李",
    pack: "列清单",
    overdue: "交电费",
    pay: "打开银行应用",
  },
  "fr-FR": {
    ...EN,
    report: "Rédiger le rapport hebdomadaire",
    outline: "Lister trois points forts",
    outlineNote: "Commencer par le lancement",
    draft: "Écrire le résumé",
    dentist: "Appeler le dentiste",
    tomorrow: "Préparer la valise",
    overdue: "Payer la facture d'électricité",
  },
  "es-ES": {
    ...EN,
    report: "Escribir el informe semanal",
    outline: "Anotar tres logros",
    outlineNote: "Empezar por el lanzamiento",
    draft: "Redactar el resumen",
    dentist: "Llamar al dentista",
    tomorrow: "Hacer la maleta",
    overdue: "Pagar la factura de la luz",
  },
};

const row = (page, title) => page.getByTestId("timeline-row").filter({ hasText: title });

export const tests = [
  {
    name: "Today shows the seeded day and completes a task from its row menu",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedPerson(cloud, { titles: EN });
      const reportId = person.tasks.find((t) => t.title === EN.report).id;
      const { context, page, errors } = await openSignedIn(browser, site, person);
      const completes = [];
      page.on("request", (req) => {
        if (req.method() === "POST" && req.url().endsWith(`/api/v1/tasks/${reportId}/complete`))
          completes.push(req.url());
      });
      try {
        // The hero proposes the must-do task's first open step.
        await page.getByTestId("hero-default").waitFor({ timeout: scaled(15000) });
        assert.equal(await page.getByTestId("hero-title").textContent(), EN.outline);
        await row(page, EN.report).waitFor();
        await row(page, EN.dentist).waitFor();
        assert.equal(await page.getByTestId("reschedule-alert").isVisible(), true);
        // Tomorrow starts collapsed with its count.
        assert.match(await page.getByRole("button", { name: /Tomorrow \(1\)/ }).textContent(), /Tomorrow \(1\)/);
        assert.equal(await row(page, EN.tomorrow).count(), 0);
        // The draft shows the decompose chip.
        assert.equal(await row(page, EN.dentist).getByTestId("row-chip").first().textContent(), "Break it down");

        const dentistBefore = await row(page, EN.dentist).elementHandle();
        await row(page, EN.report).getByTestId("row-menu-button").click();
        await page.getByTestId("row-complete").click();
        await page.locator(`[data-task-id="${reportId}"][data-kind="completed"]`).waitFor({ timeout: scaled(15000) });
        assert.equal(completes.length, 1);
        // The unchanged row was not replaced.
        assert.equal(await dentistBefore.evaluate((el) => el.isConnected), true);
        // The hero moved on to the next open task.
        await page.waitForFunction(
          (title) => document.querySelector('[data-testid="hero-title"]')?.textContent === title,
          EN.dentist,
          { timeout: scaled(15000) },
        );
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "the view follows taskView and the mode switch keeps other query keys",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedPerson(cloud, { titles: EN });
      const { context, page, errors } = await openSignedIn(browser, site, person);
      try {
        await page.getByTestId("hero-default").waitFor({ timeout: scaled(15000) });
        await page.goto(`${site}/today?from=x&taskView=text`, { waitUntil: "domcontentloaded" });
        await page.getByTestId("today-text-view").waitFor({ state: "attached", timeout: scaled(15000) });
        await page.getByTestId("mode-starter").click();
        await page.getByTestId("hero-starter").waitFor();
        const url = new URL(page.url());
        assert.equal(url.search, "?from=x&taskView=timeline");
        // An empty starter submit is refused with a message; typing clears it.
        await page.getByTestId("starter-input").fill(" ");
        await page.getByTestId("starter-input").press("Enter");
        await page.getByRole("alert").waitFor();
        await page.getByTestId("starter-input").fill("Plan my week");
        assert.equal(await page.getByRole("alert").count(), 0);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "Today looks finished at desktop and phone sizes in every language",
    needsCloud: true,
    // Pictures only: registered when NORVANTA_SCREENSHOTS names a folder.
    screenshots: true,
    async run({ browser, site, cloud }) {
      const dir = screenshotFolder();
      for (const [locale, titles] of Object.entries(LOCALE_TITLES)) {
        const person = await seedPerson(cloud, { locale, titles });
        for (const [label, viewport] of [
          ["1280x800", { width: 1280, height: 800 }],
          ["390x844", { width: 390, height: 844 }],
        ]) {
          const { context, page, errors } = await openSignedIn(browser, site, person, { viewport, locale });
          try {
            // The stored language has been adopted once the switch speaks it.
            await todayInLanguage(page, locale);
            await page.getByTestId("hero-default").waitFor({ timeout: scaled(15000) });
            await row(page, titles.report).waitFor();
            await page.waitForTimeout(400);
            await page.screenshot({ path: path.join(dir, `today-${locale}-${label}.png`), fullPage: true });
            await row(page, titles.report).getByTestId("row-menu-button").click();
            await page.getByTestId("row-menu").waitFor();
            await page.screenshot({ path: path.join(dir, `today-${locale}-${label}-menu.png`) });
            assert.deepEqual(errors, []);
          } catch (err) {
            await page.screenshot({ path: path.join(dir, `failed-${locale}-${label}.png`), fullPage: true });
            throw err;
          } finally {
            await context.close();
          }
        }
      }
    },
  },
];
