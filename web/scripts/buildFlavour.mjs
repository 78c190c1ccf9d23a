// The build flavour of the web export, read from the environment at build time. A plain build is
// a release build and talks to the production API origin; the development build (NORVANTA_DEV=1,
// as ./run and ./test make it) talks to the local development cloud service.

export const PRODUCTION_API_ORIGIN = "https://api.orrinvale.com";
export const LOCAL_DEVELOPMENT_API_ORIGIN = "http://127.0.0.1:5066";

/** True when the flag holds a value other than empty, "0", "false", "no" or "off". */
export function isFlagSet(value) {
  const text = String(value ?? "")
    .trim()
    .toLowerCase();
  return text !== "" && text !== "0" && text !== "false" && text !== "no" && text !== "off";
}

/**
 * The flavour for an environment: `development` from NORVANTA_DEV, and the API origin, which is
 * NORVANTA_API_BASE_URL when given, otherwise the one of the flavour. The origin has no trailing "/".
 */
export function buildFlavour(env) {
  const development = isFlagSet(env.NORVANTA_DEV);
  const explicit = String(env.NORVANTA_API_BASE_URL ?? "").trim();
  const origin = explicit || (development ? LOCAL_DEVELOPMENT_API_ORIGIN : PRODUCTION_API_ORIGIN);
  return { development, apiBaseUrl: origin.replace(/\/+$/, "") };
}
