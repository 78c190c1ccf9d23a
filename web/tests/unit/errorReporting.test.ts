import http from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { errorReportingOptions } from "@/app/boot/errorReportingOptions";
import { flushErrorReports, reportUncaughtError, startErrorReporting } from "@/app/boot/errorReporting";

describe("error-reporting settings from the build", () => {
  it.each([
    ["", "", undefined],
    ["   ", "0.5", undefined],
    ["http://key@127.0.0.1:9/1", "", 0.1],
    ["http://key@127.0.0.1:9/1", "0.5", 0.5],
    ["http://key@127.0.0.1:9/1", "0", 0],
    ["http://key@127.0.0.1:9/1", "many", 0.1],
    ["http://key@127.0.0.1:9/1", "2", 0.1],
  ])("endpoint %j, sample rate %j", (endpoint, rate, expected) => {
    const options = errorReportingOptions(endpoint, rate);
    if (expected === undefined) return expect(options).toBeUndefined();
    expect(options).toEqual({
      dsn: endpoint,
      environment: "development",
      release: "kelvra-app-web@dev",
      tracesSampleRate: expected,
      sendDefaultPii: false,
    });
  });
});

describe("error reporting against a local endpoint", () => {
  const received: string[] = [];
  let server: http.Server;
  let port = 0;

  beforeAll(async () => {
    server = http.createServer((req, res) => {
      let body = "";
      req.on("data", (c) => (body += c));
      req.on("end", () => {
        received.push(`${req.method} ${req.url}\n${body}`);
        res.writeHead(200, { "access-control-allow-origin": "*" }).end("{}");
      });
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    port = (server.address() as AddressInfo).port;
  });
  afterAll(() => new Promise<void>((r) => server.close(() => r())));

  it("stays off without an endpoint and sends nothing", async () => {
    expect(await startErrorReporting(errorReportingOptions("", ""))).toBe(false);
    reportUncaughtError(new Error("not sent"));
    await flushErrorReports(500);
    expect(received).toEqual([]);
  });

  it("sends an uncaught error to the endpoint the build names", async () => {
    const on = await startErrorReporting(errorReportingOptions(`http://publickey@127.0.0.1:${port}/42`, "0"));
    expect(on).toBe(true);
    reportUncaughtError(new Error("the page fell over"));
    expect(await flushErrorReports(3000)).toBe(true);
    const sent = received.find((r) => r.includes("the page fell over"));
    expect(sent).toBeDefined();
    expect(sent).toMatch(/^POST \/api\/42\/envelope\//);
    expect(sent).toContain('"release":"kelvra-app-web@dev"');
    expect(sent).toContain('"environment":"development"');

    // An error thrown outside React reaches the window's handler, which the client watches.
    window.dispatchEvent(
      new ErrorEvent("error", { error: new Error("thrown in a timer"), message: "thrown in a timer" }),
    );
    await flushErrorReports(3000);
    expect(received.some((r) => r.includes("thrown in a timer"))).toBe(true);
  });
});
