// Starts the error-reporting client when the build names an endpoint; without one nothing is
// loaded and nothing is sent. The client itself is a separate chunk, fetched only when it is on.
import { errorReportingOptions, type ErrorReportingOptions } from "./errorReportingOptions";

type Client = typeof import("@sentry/react");

let client: Promise<Client | undefined> = Promise.resolve(undefined);

function buildOptions(): ErrorReportingOptions | undefined {
  const endpoint = typeof __NORVANTA_SENTRY_DSN__ === "string" ? __NORVANTA_SENTRY_DSN__ : "";
  const rate = typeof __NORVANTA_SENTRY_TRACES_SAMPLE_RATE__ === "string" ? __NORVANTA_SENTRY_TRACES_SAMPLE_RATE__ : "";
  return errorReportingOptions(endpoint, rate);
}

/** Starts reporting with the given settings (the build's by default); answers whether it is on. */
export function startErrorReporting(options: ErrorReportingOptions | undefined = buildOptions()): Promise<boolean> {
  if (!options) return Promise.resolve(false);
  client = import("@sentry/react")
    .then((sentry) => {
      sentry.init({ ...options, integrations: [sentry.browserTracingIntegration()] });
      return sentry;
    })
    .catch((error: unknown) => {
      console.error("Failed to start error reporting:", error);
      return undefined;
    });
  return client.then((c) => c !== undefined);
}

/** Reports an error no part of the interface handled (React hands these to the root, not the window). */
export function reportUncaughtError(error: unknown): void {
  void client.then((c) => c?.captureException(error, { mechanism: { type: "onuncaughterror", handled: false } }));
}

/** Waits until what was reported so far has been sent (tests, and before a forced reload). */
export async function flushErrorReports(timeoutMs = 2000): Promise<boolean> {
  const c = await client;
  return c ? c.flush(timeoutMs) : true;
}
