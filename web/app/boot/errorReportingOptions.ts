// The error-reporting client's settings, from the build's constants. No endpoint: reporting is off.

export const ERROR_REPORTING_ENVIRONMENT = "development";
export const ERROR_REPORTING_RELEASE = "kelvra-app-web@dev";
export const DEFAULT_TRACES_SAMPLE_RATE = 0.1;

export interface ErrorReportingOptions {
  dsn: string;
  environment: string;
  release: string;
  tracesSampleRate: number;
  sendDefaultPii: false;
}

/** A sample rate text of the build: a number from 0 to 1, else the default. */
export function parseSampleRate(text: string | undefined): number {
  const trimmed = (text ?? "").trim();
  if (!trimmed) return DEFAULT_TRACES_SAMPLE_RATE;
  const value = Number(trimmed);
  return Number.isFinite(value) && value >= 0 && value <= 1 ? value : DEFAULT_TRACES_SAMPLE_RATE;
}

export function errorReportingOptions(
  endpoint: string | undefined,
  sampleRate: string | undefined,
): ErrorReportingOptions | undefined {
  const dsn = (endpoint ?? "").trim();
  if (!dsn) return undefined;
  return {
    dsn,
    environment: ERROR_REPORTING_ENVIRONMENT,
    release: ERROR_REPORTING_RELEASE,
    tracesSampleRate: parseSampleRate(sampleRate),
    sendDefaultPii: false,
  };
}
