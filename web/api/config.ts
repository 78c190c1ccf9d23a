// The API origin, a build setting (scheme, host and optional port, no trailing "/").
export const API_BASE_URL: string = __NORVANTA_API_BASE_URL__.replace(/\/+$/, "");
export const API_PREFIX = "/api/v1";
