// Notifications, reminders and achievements on the Today page against the development cloud
// service: a pushed reminder reaches the bell and a toast, completing a first task shows its
// achievement overlay. With NORVANTA_SCREENSHOTS set to a folder, the bell, the full list, the
// avatar menu, the arrange dialog and the overlay are photographed at a desktop and a phone size in
// every language.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { screenshotFolder } from "./browser.mjs";
import { control, laterToday, openSignedIn as openSignedInPage, seedUser, streamOpen } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

async function seedPerson(cloud, locale = "en-US") {
  return seedUser(cloud, {
    tag: "bell",
    locale,
    preferences: { notification_enabled: true },
    tasks: [
      {
        title: "Water the plants",
        status: "active",
        estimated_minutes: 15,
        scheduled_at: laterToday(1),
        steps: [{ title: "Fill the can" }],
      },
      {
        title: "Pay the electricity bill",
        status: "active",
        scheduled_at: new Date(Date.now() - 2 * 86400000).toISOString(),
        steps: [{ title: "Open the bank app" }],
      },
    ],
    notifications: [
      { type: "task_completed", title: "Finished: Morning walk", message: "Nice pace today.", is_read: true },
      { type: "message", title: "Welcome to Norvanta", message: "Start with one small step." },
    ],
  });
}

// A page in the foreground with the focus, as the window is while the person works in it.
const openSignedIn = (browser, site, person, viewport = { width: 1280, height: 800 }, locale = "en-US") =>
  openSignedInPage(browser, site, person, {
    viewport,
    locale,
    initScripts: [
      () => {
        Document.prototype.hasFocus = () => true;
      },
    ],
  });

const messagesOf = (locale) =>
  JSON.parse(fs.readFileSync(new URL(`../../i18n/${locale}.json`, import.meta.url), "utf8"));

export const tests = [
  {
    name: "a pushed reminder shows in the bell and as a toast with the snooze action",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedPerson(cloud);
      const taskId = person.tasks[0].id;
      const { context, page, errors } = await openSignedIn(browser, site, person);
      const snoozes = [];
      page.on("request", (req) => {
        if (req.method() === "POST" && req.url().includes(`/api/v1/tasks/${taskId}/snooze`))
          snoozes.push(req.postData());
      });
      try {
        await page.getByTestId("notification-badge").waitFor({ timeout: scaled(15000) });
        assert.equal(await page.getByTestId("notification-badge").textContent(), "1");
        await streamOpen(page, cloud, person.email);
        await control(cloud, "POST", "/notify", {
          email: person.email,
          type: "task_reminder",
          title: "Water the plants",
          message: "Starts in 5 minutes",
          payload: { task_id: taskId },
        });
        await page.waitForFunction(
          () => document.querySelector('[data-testid="notification-badge"]')?.textContent === "2",
          null,
          { timeout: scaled(15000) },
        );
        const toast = page.locator("ol > li").filter({ hasText: "Starts in 5 minutes" });
        await toast.waitFor({ timeout: scaled(15000) });
        assert.match(await toast.textContent(), /Water the plants/);

        await toast.getByRole("button", { name: "Snooze 10 min" }).click();
        for (let i = 0; i < 50 && snoozes.length === 0; i++) await page.waitForTimeout(100);
        assert.deepEqual(
          snoozes.map((b) => JSON.parse(b)),
          [{ snooze_minutes: 10 }],
        );

        await page.getByTestId("notification-bell").click();
        const dropdown = page.getByTestId("notification-dropdown");
        await dropdown.waitFor();
        const items = dropdown.getByTestId("notification-item");
        assert.match(await items.first().textContent(), /Water the plants/);
        assert.equal(await items.count(), 3);

        // Reading the reminder lowers the count; the full list offers the rest.
        await items.first().click();
        await page.waitForFunction(
          () => document.querySelector('[data-testid="notification-badge"]')?.textContent === "1",
          null,
          { timeout: scaled(15000) },
        );
        await page.getByRole("button", { name: "View all" }).click();
        const modal = page.getByTestId("notification-list-modal");
        await modal.waitFor();
        await modal.getByTestId("notification-item").nth(2).waitFor();
        assert.match(await modal.getByTestId("notification-range").textContent(), /Showing 3 of 3/);
        await modal.getByRole("button", { name: "Mark all as read" }).click();
        await modal.getByRole("button", { name: "Mark all as read" }).and(page.locator("[disabled]")).waitFor();
        await modal.click({ position: { x: 5, y: 5 } });
        await page.getByTestId("notification-badge").waitFor({ state: "detached", timeout: scaled(15000) });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "completing a first task shows its achievement overlay from the stream",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedPerson(cloud);
      const taskId = person.tasks[0].id;
      const { context, page, errors } = await openSignedIn(browser, site, person);
      try {
        const row = page.locator(`[data-testid="timeline-row"][data-task-id="${taskId}"]`);
        await row.waitFor({ timeout: scaled(15000) });
        await streamOpen(page, cloud, person.email);
        await row.getByTestId("row-menu-button").click();
        await page.getByTestId("row-complete").click();
        const toast = page.locator("ol > li").filter({ hasText: "Achievement unlocked" });
        await toast.waitFor({ timeout: scaled(15000) });
        await toast.getByRole("button", { name: "View" }).click();
        const overlay = page.getByTestId("achievement-overlay");
        await overlay.waitFor({ timeout: scaled(5000) });
        assert.equal(await overlay.getByTestId("achievement-title").textContent(), "First win");
        assert.equal(await overlay.getByTestId("achievement-main-button").textContent(), "Close");
        await overlay.getByTestId("achievement-main-button").click();
        await overlay.waitFor({ state: "detached", timeout: scaled(5000) });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "screenshots of the top bar, bell, list, arrange dialog and overlay (NORVANTA_SCREENSHOTS)",
    needsCloud: true,
    // Pictures only: registered when NORVANTA_SCREENSHOTS names a folder.
    screenshots: true,
    async run({ browser, site, cloud }) {
      const dir = screenshotFolder();
      for (const locale of ["en-US", "zh-CN", "fr-FR", "es-ES"]) {
        const m = messagesOf(locale);
        const person = await seedPerson(cloud, locale);
        await control(cloud, "POST", "/notify", {
          email: person.email,
          type: "task_reminder",
          title: "Water the plants",
          message: "Starts in 5 minutes",
          payload: { task_id: person.tasks[0].id },
        });
        await control(cloud, "POST", "/notify", {
          email: person.email,
          type: "alert",
          title: "Two tasks are overdue",
          message: "Pick a new time for them.",
        });
        for (const [label, viewport] of [
          ["1280x800", { width: 1280, height: 800 }],
          ["390x844", { width: 390, height: 844 }],
        ]) {
          const { context, page } = await openSignedIn(browser, site, person, viewport, locale);
          const shot = (name) => page.screenshot({ path: path.join(dir, `${name}-${locale}-${label}.png`) });
          try {
            await page.waitForFunction(
              (text) =>
                document.querySelector('[data-testid="notification-bell"]')?.getAttribute("aria-label") === text,
              m.Notifications.dropdown.ariaLabel,
              { timeout: scaled(15000) },
            );
            await page.getByTestId("notification-badge").waitFor({ timeout: scaled(15000) });
            await page.waitForTimeout(300);
            await shot("topbar");
            await page.getByTestId("notification-bell").click();
            if (viewport.width > 767) {
              await page.getByTestId("notification-dropdown").waitFor();
              await page.waitForTimeout(200);
              await shot("bell");
              await page
                .getByTestId("notification-dropdown")
                .getByRole("button", { name: m.Notifications.dropdown.viewAll })
                .click();
            }
            await page.getByTestId("notification-list-modal").getByTestId("notification-item").first().waitFor();
            await page.waitForTimeout(200);
            await shot("notification-list");
            await page.keyboard.press("Escape");
            await page.getByTestId("notification-list-modal").waitFor({ state: "detached" });
            await page.getByTestId("topbar-avatar").click();
            await page.getByTestId("topbar-menu").waitFor();
            await shot("avatar-menu");
            await page.getByTestId("topbar-avatar").click();
            await page.getByTestId("reschedule-alert").getByRole("button").click();
            await page.getByTestId("arrange-confirm").waitFor({ timeout: scaled(15000) });
            await page.waitForTimeout(200);
            await shot("arrange");
            await page.getByRole("button", { name: m.TodayPage.arrangeModal.cancel }).click();
            await streamOpen(page, cloud, person.email);
            await control(cloud, "POST", "/notify", {
              email: person.email,
              type: "achievement_unlocked",
              title: "Deep hour",
              message: "Unlocked: Deep hour!",
              payload: {
                achievement: {
                  id: "focus_hour",
                  type: "focus_minutes",
                  title: "Deep hour",
                  icon: "⏱️",
                  description: "Focus for sixty minutes in total.",
                  progress: 60,
                  target: 60,
                  unit: "minutes",
                  accent_color: "sky",
                  celebration_message: "Unlocked: Deep hour!",
                  unlocked_at: new Date().toISOString(),
                },
              },
            });
            const toast = page.locator("ol > li").filter({ hasText: m.AchievementNotificationBridge.title });
            await toast.waitFor({ timeout: scaled(15000) });
            await shot("achievement-toast");
            await toast.getByRole("button", { name: m.AchievementNotificationBridge.actionLabel }).click();
            await page.getByTestId("achievement-overlay").waitFor();
            await page.waitForTimeout(700);
            await shot("achievement-overlay");
          } finally {
            await context.close();
          }
        }
      }
    },
  },
];
