// The assistant pieces against the development cloud service, on a test page that carries the
// assistant button, the AI modal and the quick timer the way a main page does: a streamed reply
// that survives dropped connections, an attachment upload, and dictation with Chromium's fake
// microphone through the voice sockets.
import assert from "node:assert/strict";
import { launchBrowser } from "./browser.mjs";
import { PASSWORD, control, sessionContext, uniqueEmail } from "./signIn.mjs";
import { startStaticServer } from "./staticServer.mjs";
import { buildHarness } from "./harness/build.mjs";
import { scaled } from "../timeScale.mjs";

let harness;
async function harnessOrigin() {
  harness ??= buildHarness().then((dir) => startStaticServer(dir));
  return (await harness).origin;
}

/** A new account with a session cookie in a fresh browser context. */
async function signedInContext(browser, cloud, options = {}) {
  const email = uniqueEmail("assistant");
  await control(cloud, "POST", "/seed", { users: [{ email, password: PASSWORD, display_name: "Ada" }] });
  return { ...(await sessionContext(browser, cloud, email, options)), email };
}

async function openChat(page, site, query = "") {
  await page.goto(`${site}/index.html${query}`);
  await page.locator("#aiFabDesktop").click();
  await page.getByTestId("quick-chat-panel").waitFor();
  await page.getByTestId("chat-input").waitFor({ state: "visible" });
  await page.waitForFunction(() => !document.querySelector('[data-testid="chat-input"]').disabled);
}

const REPLY = "One two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen.";

export const tests = [
  {
    name: "a streamed reply finishes after its connections drop",
    needsCloud: true,
    async run({ browser, cloud }) {
      const site = await harnessOrigin();
      const { context, page, errors } = await signedInContext(browser, cloud);
      try {
        await openChat(page, site);
        const eventRequests = [];
        page.on("request", (r) => {
          if (r.url().includes("/events")) eventRequests.push(new URL(r.url()).searchParams.get("after_seq"));
        });
        // Every connection ends without the end marker after two events: the page resumes after the last one.
        await control(cloud, "POST", "/chat", { reply: REPLY, cut_after: 2, delay_ms: 20 });
        await page.getByTestId("chat-input").fill("Help me start the report");
        await page.getByTestId("chat-input").press("Enter");
        const reply = page.getByTestId("chat-assistant-message").filter({ hasText: "fifteen." });
        await reply.waitFor({ timeout: scaled(20000) });
        assert.equal(await reply.innerText(), REPLY);
        assert.equal(await page.getByTestId("chat-streaming-reply").count(), 0);
        assert.ok(eventRequests.length >= 3, `reconnected (${eventRequests.join(",")})`);
        assert.equal(eventRequests[0], null);
        assert.deepEqual(eventRequests.slice(1, 3), ["2", "4"]);

        // Torn down mid-stream: the reply stays in progress with a notice; loading the page again resumes it.
        await control(cloud, "POST", "/chat", {
          reply: "Resumed answer arrives in full.",
          drop_after: 3,
          pending: true,
        });
        await page.getByTestId("chat-input").fill("Second question");
        await page.getByTestId("chat-send").click();
        await page
          .getByText("The connection dropped, but the reply is still being prepared.")
          .waitFor({ timeout: scaled(15000) });
        await page.getByTestId("chat-streaming-reply").waitFor();
        await openChat(page, site);
        await page
          .getByTestId("chat-assistant-message")
          .filter({ hasText: "Resumed answer arrives in full." })
          .waitFor({ timeout: scaled(15000) });
        assert.equal(await page.getByTestId("chat-streaming-reply").count(), 0);
        assert.equal(await page.getByTestId("chat-user-message").filter({ hasText: "Second question" }).count(), 1);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "an attachment uploads, is polled until ready, shows, previews and goes with the message",
    needsCloud: true,
    async run({ browser, cloud }) {
      const site = await harnessOrigin();
      const { context, page, errors } = await signedInContext(browser, cloud);
      try {
        await openChat(page, site);
        await control(cloud, "POST", "/uploads", { status: "processing", ready_after_polls: 2 });
        const png = Buffer.from(
          "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAHUlEQVR42mP8z8DwnxEPYMRnwKgBo2EwGgajYQAAW+gHEWZOqWcAAAAASUVORK5CYII=",
          "base64",
        );
        await page
          .getByTestId("chat-file-input")
          .setInputFiles({ name: "sketch.png", mimeType: "image/png", buffer: png });
        const area = page.getByTestId("chat-attachments");
        await area.getByText("Processing...").waitFor({ timeout: scaled(10000) });
        await area.getByText("Ready").waitFor({ timeout: scaled(15000) });
        const thumb = area.locator("img");
        await page.waitForFunction((el) => el.complete && el.naturalWidth > 0, await thumb.elementHandle(), {
          timeout: scaled(10000),
        });
        await page.getByRole("button", { name: "Open preview for sketch.png" }).click();
        await page.getByTestId("attachment-fullscreen").waitFor();
        assert.equal(await page.evaluate(() => getComputedStyle(document.body).overflow), "hidden");
        await page.keyboard.press("Escape");
        await page.getByTestId("attachment-fullscreen").waitFor({ state: "detached" });

        const sent = page.waitForRequest((r) => r.url().endsWith("/api/v1/chat/turns") && r.method() === "POST");
        await page.getByTestId("chat-input").fill("What is in this picture?");
        await page.getByTestId("chat-input").press("Enter");
        const body = JSON.parse((await sent).postData());
        assert.equal(body.attachments.length, 1);
        assert.equal(body.attachments[0].filename, "sketch.png");
        assert.equal(body.attachments[0].status, "indexed");
        await page.getByTestId("chat-user-message").getByTestId("attachment-card").waitFor();
        assert.equal(await page.getByTestId("chat-attachments").count(), 0);

        // A failed upload shows the service's error and leaves the list as it was.
        await control(cloud, "POST", "/fail-next", {
          method: "POST",
          path: "/uploads/ingest",
          status: 413,
          body: { detail: "file_too_large" },
        });
        await page
          .getByTestId("chat-file-input")
          .setInputFiles({ name: "big.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4") });
        // The reply to the message above may still be streaming on a busy machine; the upload follows it.
        await page
          .getByTestId("chat-attachments")
          .getByText("file_too_large")
          .waitFor({ timeout: scaled(30000) });
        assert.equal(await page.getByTestId("chat-attachments").getByTestId("attachment-card").count(), 0);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "dictation with the fake microphone fills the chat composer and the capture field",
    needsCloud: true,
    async run({ cloud }) {
      const site = await harnessOrigin();
      const browser = await launchBrowser([
        "--use-fake-ui-for-media-stream",
        "--use-fake-device-for-media-stream",
        "--autoplay-policy=no-user-gesture-required",
      ]);
      try {
        const { context, page, errors } = await signedInContext(browser, cloud);
        await control(cloud, "POST", "/voice", { transcript: "hello from the microphone" });
        const sockets = [];
        page.on("websocket", (ws) => sockets.push(new URL(ws.url()).pathname));
        await openChat(page, site);
        await page.getByTestId("chat-input").fill("Plan:");
        await page.getByTestId("chat-voice").click();
        await page.getByTestId("voice-indicator").waitFor({ timeout: scaled(10000) });
        await page.waitForFunction(
          () => document.querySelector('[data-testid="chat-input"]').value.includes("hello from the microphone"),
          null,
          { timeout: scaled(20000) },
        );
        // Each spoken segment (a second of the fake microphone's tone) joins on a line of its own; a
        // busy machine may have taken a second one before this reads.
        assert.match(
          await page.getByTestId("chat-input").inputValue(),
          /^Plan:\nhello from the microphone(\nhello from the microphone)*$/,
        );
        await page.getByTestId("chat-voice").click();
        await page.getByTestId("voice-indicator").waitFor({ state: "detached" });
        assert.ok(
          sockets.includes("/api/v1/voice/ws/vad") && sockets.includes("/api/v1/voice/ws/stt"),
          sockets.join(","),
        );

        // The capture tab joins dictation on a new line; a transcript that arrives on another tab is dropped.
        await page.locator("#tab-capture").click();
        await page.getByTestId("capture-input").fill("note");
        await page.getByTestId("capture-voice").click();
        await page.waitForFunction(
          () => document.querySelector('[data-testid="capture-input"]').value.includes("microphone"),
          null,
          { timeout: scaled(20000) },
        );
        await page.getByTestId("capture-voice").click();
        const captured = await page.getByTestId("capture-input").inputValue();
        assert.match(captured, /^note\nhello from the microphone(\nhello from the microphone)*$/);
        await page.getByTestId("capture-submit").click();
        await page.getByTestId("ai-helper-modal").waitFor({ state: "hidden" });
        await context.close();
        assert.deepEqual(errors, []);
      } finally {
        await browser.close();
      }
    },
  },
  {
    name: "the assistant button opens each tab, and the quick timer runs in its toast",
    needsCloud: true,
    async run({ browser, cloud }) {
      const site = await harnessOrigin();
      const { context, page, errors } = await signedInContext(browser, cloud);
      try {
        await page.goto(`${site}/index.html`);
        const fab = page.locator("#aiFabDesktop");
        await fab.dblclick();
        await page.getByTestId("capture-tab").waitFor({ state: "visible" });
        assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-testid")), "capture-input");
        await page.getByTestId("capture-submit").isDisabled();
        await page.mouse.click(5, 5);
        await page.getByTestId("ai-helper-modal").waitFor({ state: "hidden" });

        const box = await fab.boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.mouse.down();
        await page.getByTestId("quick-timer-panel").waitFor({ state: "visible", timeout: scaled(3000) });
        await page.mouse.up();
        await page.getByRole("button", { name: "5 min" }).click();
        assert.equal(await page.locator("#timerValue").innerText(), "5");
        await page.getByTestId("quick-timer-start").click();
        await page.getByTestId("ai-helper-modal").waitFor({ state: "hidden" });
        await page
          .locator("#toastTime")
          .filter({ hasText: "04:5" })
          .waitFor({ timeout: scaled(15000) });
        await page.locator("#pauseBtn").click();
        assert.equal(await page.locator("#timerStatusLabel").innerText(), "Paused");
        await page.locator("#stopBtn").click();
        await page.locator("#timerToast").waitFor({ state: "detached" });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "the assistant button's hints show on focus and hover and hide on Escape; the capture tab chosen by Enter gives its field the focus",
    needsCloud: true,
    async run({ browser, cloud }) {
      const site = await harnessOrigin();
      const { context, page, errors } = await signedInContext(browser, cloud);
      const focused = () =>
        page.evaluate(() => document.activeElement?.id || document.activeElement?.getAttribute("data-testid"));
      try {
        await page.goto(`${site}/index.html`);
        const fab = page.locator("#aiFabDesktop");
        await fab.waitFor();
        const tooltip = page.getByRole("tooltip");
        await fab.focus();
        await tooltip.waitFor({ state: "visible" });
        assert.match(await tooltip.innerText(), /Long press/);
        assert.equal(await fab.getAttribute("aria-describedby"), await tooltip.getAttribute("id"));
        await page.keyboard.press("Escape");
        await tooltip.waitFor({ state: "detached" });
        assert.equal(await focused(), "aiFabDesktop");
        await fab.blur();
        await fab.hover();
        await tooltip.waitFor({ state: "visible" });
        await page.mouse.move(1, 1);
        await tooltip.waitFor({ state: "detached" });

        // In the open assistant the arrows move along the tabs; Enter chooses, and the capture
        // field takes the focus at once: what is typed next lands there.
        await fab.focus();
        await page.keyboard.press("Enter");
        await page.getByTestId("quick-chat-panel").waitFor();
        await page.locator("#tab-chat").focus();
        await page.keyboard.press("ArrowRight");
        assert.equal(await focused(), "tab-capture");
        assert.equal(await page.locator("#tab-chat").getAttribute("aria-selected"), "true");
        await page.keyboard.press("Enter");
        await page.getByTestId("capture-tab").waitFor({ state: "visible" });
        await page.waitForFunction(() => document.activeElement?.getAttribute("data-testid") === "capture-input");
        await page.keyboard.type("Buy stamps");
        assert.equal(await page.getByTestId("capture-input").inputValue(), "Buy stamps");
        assert.equal(await page.locator("#tab-capture").getAttribute("aria-controls"), "panel-capture");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
];
