// The local runtime page in the system's Chromium: the native runtime and the agent service are
// stand-ins that record every call; the cloud is the development service.
import assert from "node:assert/strict";
import path from "node:path";
import { newLoopbackContext, screenshotFolder } from "./browser.mjs";
import { nativeStandInScript } from "./nativeStandIn.mjs";
import { localAgentStandInScript } from "./localAgentStandIn.mjs";
import { uniqueEmail } from "./signIn.mjs";
import { scaled } from "../timeScale.mjs";

const PAGE = "/settings/local-runtime/";

async function open(browser, site, cloud, { native = true, agent = {}, systemLocale = "en-US", viewport } = {}) {
  const context = await newLoopbackContext(browser, viewport ? { viewport } : {});
  if (native) {
    await context.addInitScript(nativeStandInScript({ systemLocale }));
    await context.addInitScript(localAgentStandInScript(agent));
  }
  const page = await context.newPage();
  const errors = [];
  const logs = [];
  page.on("pageerror", (e) => errors.push(e));
  page.on("console", (m) => logs.push(m.text()));
  await page.goto(`${site}/privacy/`);
  await page.waitForLoadState("networkidle");
  const email = uniqueEmail("lr");
  const status = await page.evaluate(
    async ({ cloud, email }) => {
      // The page's own start-up may be fetching a CSRF cookie at the same time: on a mismatch, once more.
      let status = 0;
      for (let attempt = 0; attempt < 3 && (status === 0 || status === 403); attempt++) {
        const csrf = await (await fetch(`${cloud}/api/v1/auth/csrf`, { credentials: "include" })).json();
        const res = await fetch(`${cloud}/api/v1/auth/register`, {
          method: "POST",
          credentials: "include",
          headers: { "content-type": "application/json", "x-csrf-token": csrf.csrf_token },
          body: JSON.stringify({ email, password: "calm-pace-42", display_name: "Runtime Tester" }),
        });
        status = res.status;
      }
      return status;
    },
    { cloud, email },
  );
  assert.ok(status === 200 || status === 201, `registered (${status})`);
  await page.goto(`${site}${PAGE}`);
  return { context, page, errors, logs };
}

const calls = (page) => page.evaluate(() => window.__NORVANTA_TEST_CALLS__.filter((c) => !c.cmd.startsWith("plugin:")));
const toastText = (page) => page.locator("[data-variant]").allInnerTexts();

// Waits (as long as the context's load-scaled default) until the page has made the call.
async function waitForCall(page, cmd) {
  await page.waitForFunction((c) => window.__NORVANTA_TEST_CALLS__.some((x) => x.cmd === c), cmd);
}

export const tests = [
  {
    name: "local runtime: a plain browser shows only the device list",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, errors } = await open(browser, site, cloud, { native: false });
      try {
        await page.getByTestId("devices-empty").waitFor({ timeout: scaled(15000) });
        assert.equal(await page.getByRole("tablist").count(), 0);
        assert.equal(await page.getByTestId("local-agent-section").count(), 0);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "local runtime: start the service, run commands with live output, stop a process, stop the service",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, errors } = await open(browser, site, cloud);
      try {
        await page.getByTestId("local-agent-section").waitFor({ timeout: scaled(15000) });
        assert.equal(await page.getByTestId("daemon-label").innerText(), "Stopped");
        await page.getByTestId("start-daemon").click();
        await page.getByTestId("daemon-label").filter({ hasText: "Running" }).waitFor();
        await page.getByTestId("tab-workbench").click();

        await page.getByTestId("command-input").fill("echo");
        await page.getByTestId("args-input").fill('hello "big world"');
        await page.getByTestId("run-command").click();
        await page.getByTestId("live-output").filter({ hasText: "hello big world" }).waitFor();
        await page.getByTestId("session-status").filter({ hasText: "Completed" }).waitFor();
        const start = (await calls(page)).find((c) => c.cmd === "start_local_process");
        assert.deepEqual(start.args, {
          command: "echo",
          args: ["hello", "big world"],
          env: {},
          timeoutMs: 300000,
          noOutputTimeoutMs: 60000,
          detached: false,
        });

        // A long-running process: output arrives while it runs, then it is stopped.
        await page.getByTestId("command-input").fill("ticker");
        await page.getByTestId("args-input").fill("");
        await page.getByTestId("run-command").click();
        await page
          .getByTestId("live-output")
          .filter({ hasText: "tick 3" })
          .waitFor({ timeout: scaled(10000) });
        await page.getByTestId("process-row").first().waitFor();
        await page.getByTestId("stop-process").click();
        await page
          .getByTestId("session-status")
          .filter({ hasText: "Stopped" })
          .waitFor({ timeout: scaled(10000) });
        const stop = (await calls(page)).find((c) => c.cmd === "stop_local_process");
        assert.equal(stop.args.signal, "SIGTERM");

        // A bad time limit is refused before anything is sent.
        await page.locator("summary").first().click();
        await page.getByTestId("timeout-input").fill("0");
        const before = (await calls(page)).filter((c) => c.cmd === "start_local_process").length;
        await page.getByTestId("run-command").click();
        await page.locator("[data-variant=destructive]").filter({ hasText: "greater than 0" }).waitFor();
        assert.equal((await calls(page)).filter((c) => c.cmd === "start_local_process").length, before);

        await page.getByTestId("tab-status").click();
        await page.getByTestId("stop-daemon").click();
        await page.getByTestId("daemon-label").filter({ hasText: "Stopped" }).waitFor();
        assert.ok((await calls(page)).some((c) => c.cmd === "stop_local_agent_service"));
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "local runtime: pairing sends the program's version, hands the token only to the agent, and lists the device",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page, errors, logs } = await open(browser, site, cloud);
      const pairBodies = [];
      page.on("request", (r) => {
        if (r.url().endsWith("/api/v1/devices/pair")) pairBodies.push(JSON.parse(r.postData() ?? "{}"));
      });
      try {
        await page.getByTestId("pair-device").waitFor({ timeout: scaled(15000) });
        await page.getByTestId("device-name-input").fill("Studio desk");
        const paired = page.waitForResponse((r) => r.url().endsWith("/api/v1/devices/pair"));
        await page.getByTestId("pair-device").click();
        const token = (await (await paired).json()).device_token;
        await page
          .getByTestId("pair-badge")
          .filter({ hasText: "Paired" })
          .waitFor({ timeout: scaled(15000) });
        // The credentials reach the agent after the pairing's answer; the badge may show first.
        await waitForCall(page, "set_local_device_credentials");
        assert.equal(pairBodies.length, 1);
        assert.equal(pairBodies[0].client_version, "0.0.16");
        assert.equal(pairBodies[0].name, "Studio desk");
        assert.equal(pairBodies[0].device_fingerprint, "fp-1");
        const creds = (await calls(page)).find((c) => c.cmd === "set_local_device_credentials");
        assert.equal(creds.args.deviceToken, token);
        assert.ok(token.length > 10);
        const everywhere = JSON.stringify(logs) + JSON.stringify(await toastText(page));
        assert.ok(!everywhere.includes(token), "the device token is never logged or shown");

        await page.getByTestId("tab-devices").click();
        await page
          .getByTestId("device-name")
          .filter({ hasText: "Studio desk" })
          .waitFor({ timeout: scaled(15000) });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "local runtime: a failed start is shown to the user",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const { context, page } = await open(browser, site, cloud, {
        agent: { failures: { start_local_agent_service: "agentd_start_timeout" } },
      });
      try {
        await page.getByTestId("start-daemon").click({ timeout: scaled(15000) });
        const toast = page.locator("[data-variant=destructive]");
        await toast.filter({ hasText: "Couldn't start the local agent" }).waitFor();
        assert.match(await toast.first().innerText(), /agentd_start_timeout/);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "local runtime: an approval shows its command quoted exactly and is answered on the agent",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const approvals = [
        {
          id: "ap1",
          kind: "command",
          summary: "Clean the build folder",
          created_at: "2026-12-14T09:00:00Z",
          payload: { command: "rm", args: ["-rf", "build output"] },
        },
      ];
      const { context, page, errors } = await open(browser, site, cloud, {
        agent: { running: true, paired: false, approvals },
      });
      try {
        // Pair first so that this machine is one of the account's devices.
        await page.getByTestId("pair-device").click({ timeout: scaled(15000) });
        await page
          .getByTestId("pair-badge")
          .filter({ hasText: "Paired" })
          .waitFor({ timeout: scaled(15000) });
        await page.getByTestId("tab-devices").click();
        await page.getByRole("button", { name: "Approvals and runs" }).click();
        const card = page.getByTestId("local-approval");
        await card.waitFor({ timeout: scaled(15000) });
        assert.equal(await card.getByTestId("detail-command").innerText(), "rm -rf 'build output'");
        await card.getByRole("button", { name: "Approve" }).click();
        await page.getByTestId("local-run").filter({ hasText: "Clean the build folder" }).waitFor();
        const approve = (await calls(page)).find((c) => c.cmd === "approve_local_approval");
        assert.deepEqual(approve.args, { approvalId: "ap1" });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "local runtime: after Approve takes its card away the focus goes on to the next card, then the list, never the body",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const approval = (id, summary) => ({
        id,
        kind: "command",
        summary,
        created_at: "2026-12-14T09:00:00Z",
        payload: { command: "echo", args: [summary] },
      });
      const approvals = [approval("ap1", "Say the first thing"), approval("ap2", "Say the second thing")];
      const { context, page, errors } = await open(browser, site, cloud, {
        agent: { running: true, paired: false, approvals },
      });
      // Where the focus is once the page has had a moment: "body", or what holds it.
      const focusNow = async () => {
        await page.waitForTimeout(600);
        return page.evaluate(() => {
          const el = document.activeElement;
          if (!el || el === document.body || el === document.documentElement) return "body";
          const card = el.closest("[data-testid=local-approval]");
          return card ? `card: ${card.textContent.slice(0, 40)}` : `${el.tagName} ${el.textContent.slice(0, 40)}`;
        });
      };
      try {
        await page.getByTestId("pair-device").click({ timeout: scaled(15000) });
        await page
          .getByTestId("pair-badge")
          .filter({ hasText: "Paired" })
          .waitFor({ timeout: scaled(15000) });
        await page.getByTestId("tab-devices").click();
        await page.getByRole("button", { name: "Approvals and runs" }).click();
        const cards = page.getByTestId("local-approval");
        await cards.nth(1).waitFor({ timeout: scaled(15000) });

        // The first of two: the focus moves to the card that is left.
        await cards.filter({ hasText: "Say the first thing" }).getByRole("button", { name: "Approve" }).focus();
        await page.keyboard.press("Enter");
        await cards.filter({ hasText: "Say the first thing" }).waitFor({ state: "detached", timeout: scaled(15000) });
        const afterFirst = await focusNow();
        assert.match(afterFirst, /^card: .*Say the second thing/, `after the first the focus is at ${afterFirst}`);

        // The last one: the focus stays in the section, off the body.
        await cards.filter({ hasText: "Say the second thing" }).getByRole("button", { name: "Approve" }).focus();
        await page.keyboard.press("Enter");
        await cards.first().waitFor({ state: "detached", timeout: scaled(15000) });
        const afterLast = await focusNow();
        assert.notEqual(afterLast, "body", "after the last approval the focus fell to the body");
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "local runtime: a recommended skill that is not an exact match installs only after an explicit choice",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const hubResults = {
        "word docx": [
          { slug: "docx-helper", displayName: "Docx Helper", summary: "word docx document editing", score: 3 },
        ],
        pdf: [{ slug: "nano-pdf", displayName: "Nano Pdf", summary: "pdf", score: 0.2 }],
      };
      const { context, page, errors } = await open(browser, site, cloud, { agent: { running: true, hubResults } });
      try {
        await page.getByTestId("tab-capabilities").click({ timeout: scaled(15000) });
        const word = page.getByTestId("topic-word-docx");
        await word.getByTestId("suggested-slug").waitFor({ timeout: scaled(15000) });
        await word.getByTestId("install-suggested").click();
        await word.getByTestId("confirm-install").waitFor();
        assert.ok(
          !(await calls(page)).some((c) => c.cmd === "install_local_skill_from_clawhub"),
          "nothing installed before the choice",
        );
        await word.getByTestId("confirm-install-button").click();
        await waitForCall(page, "install_local_skill_from_clawhub");
        const install = (await calls(page)).find((c) => c.cmd === "install_local_skill_from_clawhub");
        assert.deepEqual(install.args, { slug: "docx-helper", installDeps: true });

        // An exact match installs at once.
        const pdf = page.getByTestId("topic-nano-pdf");
        await pdf.getByTestId("install-suggested").click();
        await page.waitForFunction(
          () => window.__NORVANTA_TEST_CALLS__.filter((x) => x.cmd === "install_local_skill_from_clawhub").length === 2,
        );
        assert.equal(await pdf.getByTestId("confirm-install").count(), 0);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
  {
    name: "local runtime: the MCP workbench drafts arguments from the schema and runs the tool",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const catalog = {
        generated_at: "2026-12-14T10:00:00Z",
        servers: [
          {
            name: "empty",
            label: "Empty",
            discovery_state: "error",
            error: { message: "spawn failed" },
            tools: [],
            tool_count: 0,
            source: "mcp.json",
            transport: "stdio",
          },
          {
            name: "notes",
            label: "Notes",
            discovery_state: "ready",
            cached: false,
            source: "mcp.json",
            transport: "stdio",
            command: "node notes.mjs",
            protocol_version: "2025-06-18",
            tool_count: 1,
            tools: [
              {
                name: "search",
                description: "Search notes",
                input_schema: {
                  type: "object",
                  properties: { q: { type: "string" }, n: { type: "integer" } },
                  required: ["q"],
                },
              },
            ],
          },
        ],
      };
      const { context, page, errors } = await open(browser, site, cloud, { agent: { running: true, catalog } });
      try {
        await page.getByTestId("tab-workbench").click({ timeout: scaled(15000) });
        const mcp = page.getByTestId("mcp-workbench");
        const args = mcp.getByRole("textbox");
        await mcp.getByText("Search notes").waitFor({ timeout: scaled(15000) });
        assert.deepEqual(JSON.parse(await args.inputValue()), { q: "" });
        await args.fill('{"q": "plan"}');
        await mcp.getByRole("button", { name: "Run tool" }).click();
        await mcp.getByText('echo:{\\"q\\":\\"plan\\"}').waitFor();
        const run = (await calls(page)).find(
          (c) => c.cmd === "invoke_local_agent_rpc" && c.args.method === "run_mcp_tool",
        );
        assert.deepEqual(run.args.params, { serverName: "notes", toolName: "search", arguments: { q: "plan" } });
        await args.fill("[1]");
        await mcp.getByRole("button", { name: "Run tool" }).click();
        await page.locator("[data-variant=destructive]").filter({ hasText: "must be a JSON object" }).waitFor();
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  },
];

// Screenshots for a look at the page (not a check): NORVANTA_SCREENSHOTS=<folder> npm run test:e2e localRuntime
if (screenshotFolder()) {
  tests.push({
    name: "local runtime: screenshots in four languages",
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const dir = screenshotFolder();
      for (const locale of ["en-US", "zh-CN", "fr-FR", "es-ES"]) {
        for (const viewport of [
          { width: 1280, height: 800 },
          { width: 390, height: 844 },
        ]) {
          const approvals = [
            {
              id: "ap1",
              kind: "command",
              summary: "Clean the build folder",
              created_at: "2026-12-14T09:00:00Z",
              payload: { command: "rm", args: ["-rf", "build output"] },
            },
          ];
          const { context, page } = await open(browser, site, cloud, {
            systemLocale: locale,
            viewport,
            agent: { running: true, approvals },
          });
          try {
            await page.getByTestId("local-agent-section").waitFor({ timeout: scaled(15000) });
            await page.waitForTimeout(600);
            const tag = `${locale}-${viewport.width}`;
            await page.screenshot({ path: path.join(dir, `status-${tag}.png`), fullPage: true });
            await page.getByTestId("tab-capabilities").click();
            await page.waitForTimeout(600);
            await page.screenshot({ path: path.join(dir, `capabilities-${tag}.png`), fullPage: true });
            await page.getByTestId("tab-workbench").click();
            await page.waitForTimeout(600);
            await page.screenshot({ path: path.join(dir, `workbench-${tag}.png`), fullPage: true });
            await page.getByTestId("tab-devices").click();
            await page.waitForTimeout(600);
            await page.screenshot({ path: path.join(dir, `devices-${tag}.png`), fullPage: true });
          } finally {
            await context.close();
          }
        }
      }
    },
  });
}
