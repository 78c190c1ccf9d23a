// Journeys, the weekly review and the companion page against the development cloud service. With
// NORVANTA_SCREENSHOTS set to a folder, the pages are photographed at a desktop and a phone size in
// every language.
import assert from "node:assert/strict";
import path from "node:path";
import { launchBrowser, screenshotFolder } from "./browser.mjs";
import { openSignedInInLanguage as signIn, seedUser } from "./signIn.mjs";
import { HALF_MARATHON } from "../seeds.mjs";
import { scaled } from "../timeScale.mjs";

async function seedJourneyPerson(cloud, locale = "en-US") {
  const person = await seedUser(cloud, {
    tag: "journey",
    locale,
    journeys: [HALF_MARATHON],
  });
  return { ...person, journey: person.journeys[0] };
}

async function apiRead(page, cloud, route) {
  return page.evaluate(
    async ({ cloud, route }) => (await fetch(`${cloud}/api/v1${route}`, { credentials: "include" })).json(),
    { cloud, route },
  );
}

// Waits until a page shows its content in the stored language (adopted after the first paint).
async function settled(page, testId) {
  await page.getByTestId(testId).waitFor();
  await page.waitForLoadState("networkidle");
  await page.waitForTimeout(600);
  await page.getByTestId(testId).waitFor();
}

const weekStarts = ["2026-11-16", "2026-11-23", "2026-11-30", "2026-12-07"];
const JOURNEY_REVIEW = {
  has_data: true,
  journeys: [
    {
      id: "j1",
      title: "Run a half marathon",
      status: "active",
      risk_level: "low",
      risk_reason: null,
      latest_record_age_days: 1,
      checkin_completion_rate: 0.9,
      pending_checkin_count: 0,
      progress_percent: 65,
      current_stage_title: "Build a base",
      trend_points: weekStarts.map((w, i) => ({
        week_start: w,
        action_completed_count: 1 + i,
        checkin_completed_count: 2,
        checkin_total_count: 2,
      })),
    },
    {
      id: "j2",
      title: "Learn Python",
      status: "active",
      risk_level: "medium",
      risk_reason: "checkin_missing",
      latest_record_age_days: 9,
      checkin_completion_rate: 0.4,
      pending_checkin_count: 3,
      progress_percent: 20,
      current_stage_title: "Basics",
      trend_points: weekStarts.map((w, i) => ({
        week_start: w,
        action_completed_count: i % 2,
        checkin_completed_count: i === 3 ? 1 : 3,
        checkin_total_count: 4,
      })),
    },
  ],
  stats: { active_journeys: 2, active_stages: 2, risk_journeys: 1, checkin_completion_rate: 0.6 },
};

const LOCALES = ["en-US", "zh-CN", "fr-FR", "es-ES"];
const SIZES = [
  ["desktop", { width: 1280, height: 800 }],
  ["phone", { width: 390, height: 844 }],
];

export const tests = [
  {
    name: "a journey is created from the hub, takes a check-in and records it on the task page",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedJourneyPerson(cloud);
      const { context, page, errors } = await signIn(browser, site, person);
      try {
        await page.goto(`${site}/inbox/?tab=journeys`);
        await page.getByTestId("journey-dashboard").waitFor();
        await page.getByTestId("journey-card").first().waitFor();
        assert.equal(await page.getByTestId("journey-card").count(), 1);
        await page.getByRole("button", { name: "New journey" }).first().click();
        await page.getByTestId("journey-title").fill("Learn Python");
        await page.getByTestId("journey-submit").click();
        await page.waitForURL(
          (url) => url.pathname.startsWith("/journeys/") && !url.pathname.includes(person.journey.id),
        );
        await page.getByTestId("journey-detail").waitFor();
        assert.equal(await page.getByTestId("page-title").textContent(), "Learn Python");
        assert.equal(await page.getByTestId("journey-theme").getAttribute("data-theme"), "learning");
        assert.ok((await page.getByTestId("stage-item").count()) >= 1, "the service made a first stage");

        await page.getByRole("button", { name: "+ Add check-in" }).click();
        await page.getByTestId("task-title").fill("Sunday review");
        await page.getByTestId("task-submit").click();
        await page.waitForURL((url) => url.pathname.startsWith("/task/") && url.searchParams.get("from") === "inbox");
        const taskId = decodeURIComponent(new URL(page.url()).pathname.split("/")[2]);

        await page.getByRole("tab", { name: "History" }).click();
        const panel = page.getByTestId("task-records");
        await panel.waitFor();
        await panel.getByRole("button", { name: "Add record" }).click();
        const dialog = page.getByRole("dialog");
        await dialog.getByPlaceholder("For example: 5").fill("42");
        await dialog.getByPlaceholder("How did this check-in go?").fill("Two chapters");
        await dialog.getByRole("button", { name: "Add record" }).click();
        await panel.getByText("Two chapters").waitFor();
        const records = await apiRead(page, cloud, `/tasks/${taskId}/records?limit=8`);
        assert.equal(records.length, 1);
        assert.deepEqual(
          [records[0].result_status, records[0].numeric_value, records[0].text_value],
          ["completed", 42, "Two chapters"],
        );

        await page.goto(`${site}/journeys/${person.journey.id}`);
        await page.getByTestId("journey-detail").waitFor();
        await page.getByTestId("journey-toggle").click();
        await page.getByTestId("journey-status").filter({ hasText: "Paused" }).waitFor();
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "the weekly review shows its cards and the journey tab",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedJourneyPerson(cloud);
      const { context, page, errors } = await signIn(browser, site, person);
      try {
        const journeyReplies = [];
        page.on("request", (r) => {
          if (r.url().includes("/review/")) journeyReplies.push(new URL(r.url()).pathname + new URL(r.url()).search);
        });
        await page.goto(`${site}/review/`);
        await page.getByTestId("review-overview").waitFor();
        for (const id of [
          "focus-trend",
          "strategy-card",
          "trait-radar",
          "stuck-reasons",
          "highlights",
          "companion-sessions",
          "achievements",
        ]) {
          assert.equal(await page.getByTestId(id).count(), 1, id);
        }
        assert.equal(await page.locator("#aiFabDesktop").count(), 1);
        await page.getByRole("radio", { name: "Last week" }).click();
        await page.getByTestId("review-overview").waitFor();
        assert.ok(journeyReplies.some((u) => u.includes("/review/weekly?week_offset=1")));
        const before = journeyReplies.length;
        const tab = page.getByTestId("tab-journeys");
        if (await tab.count()) {
          await tab.click();
          await page.getByTestId("journey-review").waitFor();
          await page.getByRole("radio", { name: "Monthly" }).click();
          assert.equal(journeyReplies.length, before, "the period selector does not reload");
        }
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "a companion session with the fake camera sends frames and ends cleanly",
    needsCloud: true,
    async run({ site, cloud }) {
      const media = await launchBrowser([
        "--use-fake-ui-for-media-stream",
        "--use-fake-device-for-media-stream",
        "--autoplay-policy=no-user-gesture-required",
      ]);
      const person = await seedJourneyPerson(cloud);
      const { context, page, errors } = await signIn(media, site, person);
      try {
        const sent = [];
        page.on("websocket", (ws) => {
          if (ws.url().endsWith("/api/v1/companion/ws"))
            ws.on("framesent", (f) => sent.push(JSON.parse(String(f.payload))));
        });
        await page.goto(`${site}/companion/`);
        await page.getByTestId("companion-page").waitFor();
        await page.waitForFunction(
          () => !document.querySelector("[data-testid=companion-status]")?.textContent?.includes("Connecting"),
          null,
          { timeout: scaled(10000) },
        );
        const active = await apiRead(page, cloud, "/companion/sessions/active");
        assert.ok(active?.id, "a session was started");
        assert.equal(active.source_page, "standalone");

        await page.getByTestId("companion-camera").click();
        await page.getByTestId("companion-video").waitFor();
        await page.getByTestId("companion-camera").filter({ hasText: "Turn vision off" }).waitFor();
        await page.waitForFunction(() => true, null);
        await new Promise((r) => setTimeout(r, 9000));
        const frames = sent.filter((m) => m.type === "frame_sample");
        assert.ok(frames.length >= 1, "a frame went over the live channel");
        assert.ok(frames[0].frame.width <= 640 && frames[0].frame.width > 0);
        assert.ok(frames[0].frame.data_base64.length > 100);
        assert.equal(frames[0].frame.mime_type, "image/jpeg");
        assert.ok(sent.some((m) => m.type === "session_init" && m.session_id === active.id));
        assert.ok(sent.some((m) => m.type === "camera_state" && m.enabled === true));

        await page.getByTestId("companion-distraction").click();
        await page.getByTestId("distraction-text").fill("回复邮件");
        await page.getByTestId("distraction-save").click();

        await page.getByTestId("companion-end").click();
        await page.waitForURL((url) => url.pathname === "/today", { timeout: scaled(15000) });
        const bundle = await apiRead(page, cloud, `/companion/sessions/${active.id}/linked-messages?include_all=true`);
        const types = bundle.events.map((e) => `${e.event_type}:${e.source}`);
        assert.ok(types.includes("status:system"), "the new-session event is stored");
        assert.ok(types.includes("frame_observation:camera"), "the frame event is stored");
        assert.ok(
          bundle.events.some((e) => e.event_type === "note" && e.payload_json?.category === "distraction_capture"),
        );
        assert.ok(bundle.session.ended_at, "the session ended");
        const final = bundle.summaries.find((s) => s.summary_type === "final");
        assert.match(final?.content ?? "", /^这次陪伴进行了一段简短互动。\n还记录了一个分心念头：回复邮件$/);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
        await media.close();
      }
    },
  },
  {
    name: "leaving the companion variant by its close link ends its session with the variant's summary",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const person = await seedJourneyPerson(cloud);
      const { context, page, errors } = await signIn(browser, site, person);
      try {
        await page.goto(`${site}/companion-bak/`);
        await page
          .getByTestId("companion-bak-page")
          .getByText(/· Synced$/)
          .waitFor({ timeout: scaled(10000) });
        const active = await apiRead(page, cloud, "/companion/sessions/active");
        assert.ok(active?.id, "a session was started");
        await page.getByRole("button", { name: "Record only" }).click();
        await page.getByText("Switched to record-only mode").waitFor();

        await page.getByRole("link", { name: "Back to Today" }).click();
        await page.waitForURL((url) => url.pathname === "/today", { timeout: scaled(15000) });
        let bundle;
        for (let i = 0; i < 50; i++) {
          bundle = await apiRead(page, cloud, `/companion/sessions/${active.id}/linked-messages?include_all=true`);
          if (bundle.session?.ended_at) break;
          await new Promise((r) => setTimeout(r, 200));
        }
        assert.ok(bundle.session.ended_at, "the session ended in the background");
        assert.ok(bundle.events.some((e) => e.event_type === "mode_change" && e.payload_json?.mode === "record_only"));
        const final = bundle.summaries.find((s) => s.summary_type === "final");
        assert.match(
          final?.content ?? "",
          /^模式：记录模式\n关联任务：无\n记录条目：\d+\n采样画面帧数：0\n分心捕捉条数：0$/,
        );
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "journey, review and companion pages in every language and size",
    needsCloud: true,
    // Pictures only: registered when NORVANTA_SCREENSHOTS names a folder.
    screenshots: true,
    async run({ browser, site, cloud }) {
      const dir = screenshotFolder();
      for (const locale of LOCALES) {
        const person = await seedJourneyPerson(cloud, locale);
        for (const [label, viewport] of SIZES) {
          const { context, page } = await signIn(browser, site, person, { viewport, locale });
          try {
            await page.goto(`${site}/journeys/${person.journey.id}`);
            await settled(page, "journey-detail");
            await page.screenshot({ path: path.join(dir, `journey-${locale}-${label}.png`), fullPage: true });
            await page.goto(`${site}/review/`);
            await settled(page, "review-overview");
            await page.screenshot({ path: path.join(dir, `review-${locale}-${label}.png`), fullPage: true });
            // The journeys tab drawn from a fixed reply with a few weeks of history.
            await page.route("**/api/v1/review/journeys/weekly*", (route) =>
              route.fulfill({
                status: 200,
                contentType: "application/json",
                headers: { "Access-Control-Allow-Origin": site, "Access-Control-Allow-Credentials": "true" },
                body: JSON.stringify(JOURNEY_REVIEW),
              }),
            );
            await page.reload();
            await settled(page, "review-overview");
            if (await page.getByTestId("tab-journeys").count()) {
              await page.getByTestId("tab-journeys").click();
              await page.getByTestId("journey-review").waitFor();
              await page.screenshot({ path: path.join(dir, `review-journeys-${locale}-${label}.png`), fullPage: true });
            }
            await page.goto(`${site}/companion/`);
            await page.getByTestId("companion-page").waitFor();
            await page.waitForFunction(
              () => !document.querySelector("[data-testid=companion-status]")?.textContent?.includes("Connecting"),
              null,
              { timeout: scaled(10000) },
            );
            await page.screenshot({ path: path.join(dir, `companion-${locale}-${label}.png`), fullPage: true });
            const active = await apiRead(page, cloud, "/companion/sessions/active");
            await page.getByTestId("companion-end").click();
            await page.waitForURL((url) => url.pathname === "/today", { timeout: scaled(15000) });
            await page.goto(`${site}/review/companion/${active.id}?back=%2Freview`);
            await settled(page, "companion-detail");
            await page.screenshot({ path: path.join(dir, `companion-review-${locale}-${label}.png`), fullPage: true });
            await page.goto(`${site}/companion-bak/`);
            await page.getByTestId("companion-bak-page").waitFor();
            await page.waitForTimeout(1500);
            await page.screenshot({ path: path.join(dir, `companion-bak-${locale}-${label}.png`), fullPage: true });
          } finally {
            await context.close();
          }
        }
      }
    },
  },
];
