// The browser the tests drive reaches the loopback interface and nothing else (browser.mjs): an
// outside address is refused by the browser itself, whatever network the machine has, while the
// page server on the loopback answers, and the build's hashed files are kept between loads.
import assert from "node:assert/strict";
import { newLoopbackContext } from "./browser.mjs";
import { scaled } from "../timeScale.mjs";

// The build's files a load of the page took: each with the bytes that came over the connection.
const buildFiles = (page) =>
  page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .filter((e) => new URL(e.name).pathname.startsWith("/_app/static/"))
      .map((e) => ({ name: e.name, transferred: e.transferSize })),
  );

export const tests = [
  {
    name: "the test browser reaches the loopback only, and keeps the build's hashed files between loads",
    async run({ browser, site }) {
      const context = await newLoopbackContext(browser);
      try {
        const outsidePage = await context.newPage();
        for (const outside of ["http://192.0.2.1/", "http://example.com/", "https://[2001:db8::1]/"]) {
          const outcome = await outsidePage.goto(outside).then(
            () => "loaded",
            (err) => String(err.message).split("\n")[0],
          );
          assert.match(outcome, /ERR_PROXY_CONNECTION_FAILED/, outside);
        }
        // What a page's script opens goes the same way: each refused with the proxy's error.
        const refused = [];
        const scriptPage = await context.newPage();
        scriptPage.on("requestfailed", (request) => refused.push(`${request.url()} ${request.failure()?.errorText}`));
        scriptPage.on("websocket", (socket) =>
          socket.on("socketerror", (error) => refused.push(`${socket.url()} ${error}`)),
        );
        const opened = await scriptPage.evaluate(async () => {
          const settled = (open) =>
            new Promise((resolve) =>
              open(
                () => resolve("opened"),
                () => resolve("failed"),
              ),
            );
          return [
            await fetch("http://example.com/fetch").then(
              () => "opened",
              () => "failed",
            ),
            await settled((opened, failed) => {
              const source = new EventSource("http://192.0.2.1/events");
              source.onopen = opened;
              source.onerror = () => (source.close(), failed());
            }),
            ...(await Promise.all(
              ["ws://example.com/socket", "wss://[2001:db8::1]/socket"].map((url) =>
                settled((opened, failed) => {
                  const socket = new WebSocket(url);
                  socket.onopen = opened;
                  socket.onerror = failed;
                }),
              ),
            )),
          ];
        });
        assert.deepEqual(opened, ["failed", "failed", "failed", "failed"]);
        // The browser's reports reach this process a moment after the page saw the failures.
        const until = Date.now() + scaled(5000);
        while (refused.length < opened.length && Date.now() < until) await scriptPage.waitForTimeout(50);
        assert.deepEqual(refused.sort(), [
          "http://192.0.2.1/events net::ERR_PROXY_CONNECTION_FAILED",
          "http://example.com/fetch net::ERR_PROXY_CONNECTION_FAILED",
          "ws://example.com/socket Error in connection establishment: net::ERR_PROXY_CONNECTION_FAILED",
          "wss://[2001:db8::1]/socket Error in connection establishment: net::ERR_PROXY_CONNECTION_FAILED",
        ]);

        const page = await context.newPage();
        // The page at rest (no request for half a second): the files it fetched are in the cache.
        await page.goto(site + "/login", { waitUntil: "networkidle" });
        const first = await buildFiles(page);
        assert.ok(first.length > 0 && first.every((f) => f.transferred > 0), JSON.stringify(first));
        await page.goto(site + "/login", { waitUntil: "networkidle" });
        const kept = new Set(first.map((f) => f.name));
        const again = (await buildFiles(page)).filter((f) => kept.has(f.name) && f.transferred > 0).map((f) => f.name);
        assert.deepEqual(again, []);
      } finally {
        await context.close();
      }
    },
  },
];
