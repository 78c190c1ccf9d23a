// The Today text view against the development cloud service: typing in the checklist saves the
// tree, and a change made by a second writer in the meantime leads to the conflict dialog. The view
// is mounted alone on a small harness page built from tests/e2e/harness-today-text.
import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { screenshotFolder } from "./browser.mjs";
import { control, sessionContext } from "./signIn.mjs";
import { startStaticServer } from "./staticServer.mjs";
import { scaled } from "../timeScale.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const webRoot = path.resolve(here, "../..");
const harnessOut = path.join(webRoot, "node_modules", ".cache", "today-text-harness");
const SCREENSHOTS = screenshotFolder();

async function buildHarness(cloud) {
  await build({
    configFile: path.join(webRoot, "vite.config.ts"),
    root: path.join(here, "harness-today-text"),
    logLevel: "warn",
    define: { __NORVANTA_API_BASE_URL__: JSON.stringify(cloud) },
    build: { outDir: harnessOut, emptyOutDir: true, manifest: false, target: "chrome102" },
  });
  return startStaticServer(harnessOut);
}

/** A second writer: its own session, writing through the REST API. */
async function secondWriter(cloud, email) {
  const { cookie } = await control(cloud, "POST", "/session", { email });
  const csrfRes = await fetch(`${cloud}/api/v1/auth/csrf`, { headers: { cookie: `${cookie.name}=${cookie.value}` } });
  const { csrf_token: csrf } = await csrfRes.json();
  const cookies = `${cookie.name}=${cookie.value}; zolmet_csrf=${csrf}`;
  return {
    async get(route) {
      const res = await fetch(`${cloud}/api/v1${route}`, { headers: { cookie: cookies } });
      return res.json();
    },
    async post(route, body) {
      const res = await fetch(`${cloud}/api/v1${route}`, {
        method: "POST",
        headers: { cookie: cookies, "x-csrf-token": csrf, "content-type": "application/json" },
        body: JSON.stringify(body),
      });
      assert.ok(res.ok, `${route}: ${res.status}`);
      return res.json();
    },
  };
}

const signedInPage = (browser, cloud, email, viewport = { width: 1280, height: 800 }) =>
  sessionContext(browser, cloud, email, { viewport });

async function editorText(page) {
  return page.evaluate(() => [...document.querySelectorAll(".cm-line")].map((l) => l.textContent).join("\n"));
}

// "saved" counts only with nothing typed since (the label in sync): on a slow machine one edit's save
// can end before the next edit is typed, and the state stays "saved" until that edit's save delay ends.
async function waitForSaveState(page, state, timeout = 10000) {
  const settled = state === "saved" ? ' [data-testid="checklist-sync-label"][data-sync-state="synced"]' : "";
  try {
    await page
      .locator(`[data-testid="checklist-text-mode"][data-save-state="${state}"]${settled}`)
      .waitFor({ timeout });
  } catch (err) {
    const now = await page.getByTestId("checklist-text-mode").getAttribute("data-save-state");
    const notices = await page.getByTestId("checklist-text-mode").textContent();
    throw new Error(`save state "${now}" instead of "${state}"; text:\n${await editorText(page)}\n${notices}`, {
      cause: err,
    });
  }
}

let harness;

export const tests = [
  {
    name: "text mode saves an edit, and a second writer's change gives the conflict path",
    needsCloud: true,
    async run({ browser, cloud }) {
      harness ??= await buildHarness(cloud);
      const email = `text-${Date.now()}-${Math.floor(Math.random() * 1e6)}@example.test`;
      await control(cloud, "POST", "/seed", {
        users: [{ email, password: "calm-pace-42", display_name: "Text Tester" }],
        tasks: [
          {
            user: email,
            title: "Write report",
            steps: [{ title: "Outline" }, { title: "Draft", substeps: [{ title: "Intro" }] }],
          },
          { user: email, title: "Call the bank" },
        ],
      });
      const { context, page, errors } = await signedInPage(browser, cloud, email);
      try {
        await page.goto(`${harness.origin}/?locale=en-US`);
        await page.locator(".cm-content").waitFor({ timeout: scaled(15000) });
        assert.match(
          await editorText(page),
          // eslint-disable-next-line no-regex-spaces -- the spaces are the checklist's indentation
          /# Today\n\[\] Write report\n  \[\] Outline\n  \[\] Draft\n    \[\] Intro\n\[\] Call the bank/,
        );

        // Tick a step and add a task under the last one: Enter continues with an open box.
        const callLine = page.locator(".cm-line", { hasText: "Call the bank" });
        await callLine.click();
        await page.keyboard.press("End");
        await page.keyboard.press("Enter");
        await page.keyboard.type("Buy stamps @16:30");
        const outline = page.locator(".cm-line", { hasText: "Outline" });
        await outline.click();
        await page.keyboard.press("End");
        // "  [] Outline": back over the title and the space, to between the brackets.
        for (let i = 0; i < "Outline".length + 2; i++) await page.keyboard.press("ArrowLeft");
        await page.keyboard.type("x");
        await waitForSaveState(page, "saved");

        const writer = await secondWriter(cloud, email);
        const zone = await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone);
        const saved = await writer.get(`/tasks/day-sections?timezone=${encodeURIComponent(zone)}`);
        assert.deepEqual(
          saved.today.map((t) => t.title),
          ["Write report", "Call the bank", "Buy stamps"],
        );
        assert.equal(saved.today[0].steps[0].is_completed, true);
        assert.ok(saved.today[2].scheduled_at, "the typed time scheduled the new task");
        assert.equal(await page.getByTestId("checklist-sync-label").textContent(), "Saved");

        // An invalid line holds the save back and is explained under the toolbar.
        await page.locator(".cm-line", { hasText: "Call the bank" }).click();
        await page.keyboard.press("End");
        await page.keyboard.press("Enter");
        await page.keyboard.press("Backspace");
        await page.keyboard.press("Backspace");
        await page.keyboard.press("Backspace");
        await page.keyboard.type("[y] Broken");
        await page.getByTestId("checklist-diagnostics").waitFor();
        assert.match(
          await page.getByTestId("checklist-diagnostics").textContent(),
          /Line 7: Use \[\] or \[x\] followed by a space\./,
        );
        await page.waitForTimeout(1500);
        assert.equal(await page.getByTestId("checklist-text-mode").getAttribute("data-save-state"), "dirty");
        if (SCREENSHOTS) await page.screenshot({ path: path.join(SCREENSHOTS, "today-text-invalid-1280.png") });
        for (let i = 0; i < "[y] Broken".length + 1; i++) await page.keyboard.press("Backspace");
        await page.getByTestId("checklist-diagnostics").waitFor({ state: "detached" });

        // A second writer adds a task; the next save from the page is refused as a conflict.
        await writer.post("/tasks", { title: "Added on the phone" });
        await page.locator(".cm-line", { hasText: "Buy stamps" }).click();
        await page.keyboard.press("End");
        await page.keyboard.type(" now");
        await waitForSaveState(page, "conflicted");
        const dialog = page.getByTestId("checklist-conflict-dialog");
        await dialog.waitFor();
        if (SCREENSHOTS) await page.screenshot({ path: path.join(SCREENSHOTS, "today-text-conflict-1280.png") });
        assert.match(await dialog.textContent(), /Latest version from/);
        assert.match(await dialog.textContent(), /The tasks changed since this view was loaded\./);
        const after = await writer.get(`/tasks/day-sections?timezone=${encodeURIComponent(zone)}`);
        assert.ok(!after.today.some((t) => t.title === "Buy stamps now"), "nothing saved over the other writer");

        // Cancel keeps the draft unsent; replacing with the latest shows the other writer's task.
        await page.getByRole("button", { name: "Not now" }).click();
        assert.equal(await dialog.count(), 0);
        assert.match(await editorText(page), /Buy stamps @16:30 now/);
        await page.getByRole("button", { name: "Resolve" }).click();
        await page.getByTestId("checklist-overwrite").click();
        await waitForSaveState(page, "idle");
        const latest = await editorText(page);
        assert.match(latest, /\[\] Added on the phone/);
        assert.doesNotMatch(latest, /now/);
        assert.equal(await page.evaluate(() => sessionStorage.getItem("task-text-mode:today")), null);
        if (SCREENSHOTS) await page.screenshot({ path: path.join(SCREENSHOTS, "today-text-after-conflict-1280.png") });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "text mode shows its labels and headers in every language",
    needsCloud: true,
    async run({ browser, cloud }) {
      harness ??= await buildHarness(cloud);
      const email = `text-lang-${Date.now()}-${Math.floor(Math.random() * 1e6)}@example.test`;
      await control(cloud, "POST", "/seed", {
        users: [{ email, password: "calm-pace-42" }],
        tasks: [
          { user: email, title: "Write report", steps: [{ title: "Outline", is_completed: true }] },
          { user: email, title: "Call the bank" },
        ],
      });
      const expected = {
        "en-US": ["# Today", "Back to timeline"],
        "zh-CN": ["# 今天", "返回时间线"],
        "fr-FR": ["# Today", "Retour à la chronologie"],
        "es-ES": ["# Today", "Volver a la cronología"],
      };
      // The languages and sizes share one signed-in page, loaded again for each.
      const { context, page, errors } = await signedInPage(browser, cloud, email);
      try {
        for (const [locale, [header, back]] of Object.entries(expected)) {
          for (const viewport of [
            { width: 1280, height: 800 },
            { width: 390, height: 844 },
          ]) {
            await page.setViewportSize(viewport);
            await page.goto(`${harness.origin}/?locale=${locale}`);
            await page.locator(".cm-content").waitFor({ timeout: scaled(15000) });
            assert.equal(await page.locator(".cm-checklist-header").first().textContent(), header);
            assert.ok(await page.getByRole("button", { name: back }).isVisible());
            if (SCREENSHOTS) {
              await page.screenshot({
                path: path.join(SCREENSHOTS, `today-text-${locale}-${viewport.width}.png`),
                fullPage: true,
              });
            }
            assert.deepEqual(errors, []);
          }
        }
      } finally {
        await context.close();
      }
    },
  },
];
